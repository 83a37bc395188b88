// Landing on a section of the project screen once it is there: the element
// may not exist until its tab has painted, and a modal in the top layer (the
// command palette that sent the visitor here closes over 150 ms) refuses
// focus beneath it.

export const LANDING_RETRY_MS = 30;
export const LANDING_RETRIES = 20;

export interface LandingEnv {
  readonly doc: Document;
  readonly frame: (callback: () => void) => number;
  readonly cancelFrame: (handle: number) => void;
  readonly later: (callback: () => void, ms: number) => ReturnType<typeof setTimeout>;
  readonly cancelLater: (handle: ReturnType<typeof setTimeout>) => void;
}

export function browserLandingEnv(): LandingEnv {
  return {
    doc: document,
    frame: (cb) => requestAnimationFrame(cb),
    cancelFrame: (h) => cancelAnimationFrame(h),
    later: (cb, ms) => setTimeout(cb, ms),
    cancelLater: (h) => clearTimeout(h),
  };
}

function modalOpen(doc: Document): boolean {
  return doc.querySelector('dialog[open]') !== null;
}

/** Marks the control a landing focuses in its section, ahead of any button above it (a checklist's remedies). */
export const LANDING_TARGET = 'data-landing-target';

/**
 * On the next frame, look for the element; while it is missing or a modal is
 * open, try again every 30 ms, at most 20 more times. Then scroll it into
 * view, focus its marked control (else its first enabled button) without
 * scrolling again, and report (found or not) so the caller spends the
 * parameter either way. Answers a cancel.
 */
export function landOnSection(id: string, env: LandingEnv, done: (element: HTMLElement | null) => void): () => void {
  let cancelled = false;
  let frame: number | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let retries = 0;
  const attempt = () => {
    frame = null;
    timer = null;
    if (cancelled) return;
    const el = env.doc.getElementById(id);
    if ((el === null || modalOpen(env.doc)) && retries < LANDING_RETRIES) {
      retries += 1;
      timer = env.later(attempt, LANDING_RETRY_MS);
      return;
    }
    if (el) {
      el.scrollIntoView?.({ block: 'start' });
      const target = el.querySelector<HTMLElement>(`[${LANDING_TARGET}]`) ?? el.querySelector<HTMLButtonElement>('button:not([disabled])');
      target?.focus({ preventScroll: true });
    }
    done(el);
  };
  frame = env.frame(attempt);
  return () => {
    cancelled = true;
    if (frame !== null) env.cancelFrame(frame);
    if (timer !== null) env.cancelLater(timer);
  };
}
