// The evidence worker: guesses and parses long files away from the page, so
// the window stays responsive while a file of megabytes is read.
import type { KindGuess } from '@/lib/evidence';
import { runEvidenceTask, type EvidenceTask } from './evidenceTask';

// A parse asked for right after a paste finds the paste's guess made here
// already, instead of guessing the same text a second time.
let last: { text: string; name: string | null; guess: KindGuess } | null = null;

self.onmessage = (event: MessageEvent<{ id: number; task: EvidenceTask }>) => {
  const { id, task } = event.data;
  const known = last && last.text === task.text && last.name === task.name ? last.guess : undefined;
  const answer = runEvidenceTask(task, known);
  if (answer.guess) last = { text: task.text, name: task.name, guess: answer.guess };
  self.postMessage({ id, answer });
};
