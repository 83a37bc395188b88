import type { KeyboardEvent, MouseEvent } from 'react';

const LOCKED_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ', 'Spacebar']);

/**
 * Handlers that make a choice set settled: it keeps its tab stop and its
 * announcement but refuses every change. Keys are stopped in the capture
 * phase, before the platform moves the check.
 */
export function lockedHandlers(locked: boolean) {
  if (!locked) return {};
  return {
    onKeyDownCapture: (event: KeyboardEvent) => {
      if (LOCKED_KEYS.has(event.key)) event.preventDefault();
    },
    onClickCapture: (event: MouseEvent) => {
      if ((event.target as HTMLElement).tagName === 'INPUT') event.preventDefault();
    },
  };
}
