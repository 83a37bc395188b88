/** How long an idle moment may be waited for before deferred work runs anyway. */
export const IDLE_WITHIN_MS = 2_000;

type Cancel = () => void;

/** Runs `task` once the page has nothing better to do; the answer cancels it. */
export function whenIdle(task: () => void, within = IDLE_WITHIN_MS): Cancel {
  if (typeof window.requestIdleCallback === 'function') {
    const handle = window.requestIdleCallback(task, { timeout: within });
    return () => window.cancelIdleCallback(handle);
  }
  const timer = window.setTimeout(task, within);
  return () => window.clearTimeout(timer);
}
