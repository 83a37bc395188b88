import { unstable_IdlePriority, unstable_scheduleCallback } from 'scheduler';

/**
 * Resolves once React has run every piece of work it had already scheduled,
 * the effects of its last commit included. A commit that was not urgent (a
 * session answer, a lazy screen arriving) runs its effects in a later task
 * of React's scheduler, so a screen can be on the page while the listeners
 * and subscriptions it installs in effects are not there yet. A task of
 * idle priority on that same scheduler runs only after every task queued
 * before it. The tree holds one copy of the scheduler (react-dom's own),
 * so this is the queue React uses.
 */
export function reactIdle(): Promise<void> {
  return new Promise((resolve) => {
    unstable_scheduleCallback(unstable_IdlePriority, () => resolve());
  });
}
