import { useEffect } from 'react';
import { mayVisit } from '@/lib/roles';
import type { AppRoleName } from '@/lib/supabase';
import { PipelineScreen } from './screens';

/** How long an idle moment may be waited for before the board's script is fetched anyway. */
export const WARM_BOARD_WITHIN_MS = 2_000;

type Cancel = () => void;

/** Runs `task` once the page has nothing better to do; the answer cancels it. */
export function whenIdle(task: () => void, within = WARM_BOARD_WITHIN_MS): Cancel {
  if (typeof window.requestIdleCallback === 'function') {
    const handle = window.requestIdleCallback(task, { timeout: within });
    return () => window.cancelIdleCallback(handle);
  }
  const timer = window.setTimeout(task, within);
  return () => window.clearTimeout(timer);
}

const preloadBoard = () => PipelineScreen.preload?.();

/**
 * The board is where a studio role starts and returns to, so its script is
 * fetched in the first idle moment after sign-in: the first visit then paints
 * in one frame instead of waiting on the chunk. Roles confined elsewhere
 * fetch nothing.
 */
export function useWarmBoard(role: AppRoleName | null, load: () => unknown = preloadBoard): void {
  const allowed = role !== null && mayVisit(role, '/pipeline');
  useEffect(() => {
    if (!allowed) return;
    return whenIdle(() => void load());
  }, [allowed, load]);
}
