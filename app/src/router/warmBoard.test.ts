import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderHook } from '@testing-library/react';
import type { AppRoleName } from '@/lib/supabase';
import { IDLE_WITHIN_MS } from '@/lib/idle';
import { useWarmBoard } from './warmBoard';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('useWarmBoard', () => {
  it.each<{ role: AppRoleName | null; fetched: number }>([
    { role: 'owner', fetched: 1 },
    { role: 'dev', fetched: 1 },
    { role: 'partner', fetched: 0 },
    { role: null, fetched: 0 },
  ])('fetches the board script for $role: $fetched', ({ role, fetched }) => {
    vi.useFakeTimers();
    const load = vi.fn();
    const { rerender } = renderHook(() => useWarmBoard(role, load));
    rerender();
    expect(load).not.toHaveBeenCalled();
    vi.advanceTimersByTime(IDLE_WITHIN_MS);
    expect(load).toHaveBeenCalledTimes(fetched);
  });

  it('fetches nothing once the frame is gone before the page was idle', () => {
    vi.useFakeTimers();
    const load = vi.fn();
    const { unmount } = renderHook(() => useWarmBoard('cm', load));
    unmount();
    vi.advanceTimersByTime(IDLE_WITHIN_MS);
    expect(load).not.toHaveBeenCalled();
  });
});
