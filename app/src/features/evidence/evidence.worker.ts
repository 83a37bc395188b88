// The evidence worker: guesses and parses long files away from the page, so
// the window stays responsive while a file of megabytes is read.
import { runEvidenceTask, type EvidenceTask } from './evidenceTask';

self.onmessage = (event: MessageEvent<{ id: number; task: EvidenceTask }>) => {
  self.postMessage({ id: event.data.id, answer: runEvidenceTask(event.data.task) });
};
