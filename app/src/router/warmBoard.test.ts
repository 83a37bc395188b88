import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderHook } from '@testing-library/react';
import type { AppRoleName } from '@/lib/supabase';
import { WARM_BOARD_WITHIN_MS, useWarmBoard, whenIdle } from './warmBoard';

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
    vi.advanceTimersByTime(WARM_BOARD_WITHIN_MS);
    expect(load).toHaveBeenCalledTimes(fetched);
  });

  it('fetches nothing once the frame is gone before the page was idle', () => {
    vi.useFakeTimers();
    const load = vi.fn();
    const { unmount } = renderHook(() => useWarmBoard('cm', load));
    unmount();
    vi.advanceTimersByTime(WARM_BOARD_WITHIN_MS);
    expect(load).not.toHaveBeenCalled();
  });
});

describe('whenIdle', () => {
  it('waits for an idle moment, at most the given time, and can be cancelled', () => {
    const request = vi.fn((_task: () => void, _options: { timeout: number }) => 7);
    const cancel = vi.fn();
    vi.stubGlobal('requestIdleCallback', request);
    vi.stubGlobal('cancelIdleCallback', cancel);
    const task = vi.fn();
    const stop = whenIdle(task, 1500);
    expect(request).toHaveBeenCalledWith(task, { timeout: 1500 });
    stop();
    expect(cancel).toHaveBeenCalledWith(7);
  });
});
