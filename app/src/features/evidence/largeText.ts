// A pasted or picked evidence file can run to megabytes, and guessing its
// type and parsing it each read the whole text. For a long text both run in
// the evidence worker, away from the page, once the screen has drawn what the
// user just did; where no worker can start they run on the page after a
// paint, so a parse still shows that it is working before it holds the page.
import { runEvidenceTask, type EvidenceAnswer, type EvidenceTask } from './evidenceTask';

/** Characters from which a text is guessed and parsed away from the page. */
export const LARGE_TEXT_CHARS = 100_000;
/** How long typing in a long text pauses before its type is guessed again. */
export const GUESS_PAUSE_MS = 300;
/** A change of more characters than this at once is a paste or a file, guessed without waiting. */
export const PASTE_CHARS = 1_000;

/** Runs `task` once the frame now being produced has been painted, or at once in a page that draws no frames. */
export function afterPaint(task: () => void): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    document.removeEventListener('visibilitychange', onHidden);
    task();
  };
  // A hidden page draws no frames; the task runs anyway. No timer stands in
  // for the frame: on a busy machine one can fire before the frame is drawn.
  const onHidden = () => {
    if (document.visibilityState === 'hidden') run();
  };
  if (typeof requestAnimationFrame !== 'function' || document.visibilityState === 'hidden') {
    setTimeout(run, 0);
    return;
  }
  document.addEventListener('visibilitychange', onHidden);
  // A timer set from the frame's callback fires only after that frame's paint.
  requestAnimationFrame(() => setTimeout(run, 0));
}

const onPage = (task: EvidenceTask) => new Promise<EvidenceAnswer>((resolve) => afterPaint(() => resolve(runEvidenceTask(task))));

// undefined: not started yet; null: no worker here (none in this engine, or it failed to start).
let worker: Worker | null | undefined;
let nextId = 0;
const waiting = new Map<number, (answer: EvidenceAnswer | null) => void>();

function evidenceWorker(): Worker | null {
  if (worker !== undefined) return worker;
  if (typeof Worker === 'undefined') return (worker = null);
  try {
    const started = new Worker(new URL('./evidence.worker.ts', import.meta.url), { type: 'module' });
    started.onmessage = (event: MessageEvent<{ id: number; answer: EvidenceAnswer }>) => {
      waiting.get(event.data.id)?.(event.data.answer);
      waiting.delete(event.data.id);
    };
    // A worker that cannot load or fails is given up: what it held runs on the page.
    started.onerror = (event) => {
      event.preventDefault();
      started.terminate();
      worker = null;
      for (const done of waiting.values()) done(null);
      waiting.clear();
    };
    return (worker = started);
  } catch {
    return (worker = null);
  }
}

/** Runs `task` in the evidence worker, or on the page after a paint. */
export function readEvidenceText(task: EvidenceTask): Promise<EvidenceAnswer> {
  const running = evidenceWorker();
  if (!running) return onPage(task);
  return new Promise((resolve) => {
    const id = (nextId += 1);
    waiting.set(id, (answer) => (answer ? resolve(answer) : onPage(task).then(resolve)));
    running.postMessage({ id, task });
  });
}
