import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { UpdatesProvider, useUpdates, type UpdaterAdapter, type UpdatesApi } from './UpdatesProvider';
import { SILENT_CHECK_DELAY_MS } from './status';
import type { PendingUpdate } from './updater';

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

function pendingUpdate(version: string) {
  const log: string[] = [];
  const update: PendingUpdate = {
    release: { version, notes: null, date: null },
    download: vi.fn(async (onProgress) => {
      onProgress(0, 10);
      onProgress(10, 10);
    }),
    install: vi.fn(async () => void log.push(`install ${version}`)),
    close: vi.fn(async () => void log.push(`close ${version}`)),
  };
  return { update, log };
}

function fakeAdapter(checks: (() => Promise<PendingUpdate | null>)[], inShell = true, hasFeed = true) {
  const calls: string[] = [];
  const adapter: UpdaterAdapter = {
    updatesSupported: () => inShell,
    hasFeed: () => hasFeed,
    checkForUpdate: vi.fn(() => {
      calls.push('check');
      const next = checks.shift();
      return next ? next() : Promise.resolve(null);
    }),
    installUpdate: vi.fn(async (u: PendingUpdate) => {
      calls.push('install');
      await u.install();
    }),
    restartApp: vi.fn(async () => void calls.push('restart')),
  };
  return { adapter, calls };
}

function mount(adapter: UpdaterAdapter, autoCheck = true) {
  const seen: { api: UpdatesApi } = { api: undefined as unknown as UpdatesApi };
  function Probe() {
    seen.api = useUpdates();
    return null;
  }
  const view = render(
    <UpdatesProvider adapter={adapter} autoCheck={autoCheck}>
      <Probe />
    </UpdatesProvider>,
  );
  return { seen, view };
}

const settle = () => act(async () => {});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('UpdatesProvider', () => {
  it('checks once, 5000 ms after mount, inside the shell', async () => {
    const { update } = pendingUpdate('0.9.0');
    const { adapter, calls } = fakeAdapter([async () => update]);
    const { seen } = mount(adapter);
    expect(seen.api.status).toEqual({ kind: 'idle' });
    await act(async () => vi.advanceTimersByTime(SILENT_CHECK_DELAY_MS - 1));
    expect(calls).toEqual([]);
    await act(async () => vi.advanceTimersByTime(1));
    await settle();
    expect(calls).toEqual(['check']);
    expect(seen.api.status).toMatchObject({ kind: 'ready', release: { version: '0.9.0' } });
    await act(async () => vi.advanceTimersByTime(60 * SILENT_CHECK_DELAY_MS));
    expect(calls).toEqual(['check']);
  });

  it('never checks outside the shell, and a check there only says unsupported', async () => {
    const { adapter, calls } = fakeAdapter([], false);
    const { seen } = mount(adapter);
    await act(async () => vi.advanceTimersByTime(SILENT_CHECK_DELAY_MS * 2));
    await act(() => seen.api.check());
    expect(calls).toEqual([]);
    expect(seen.api.status).toEqual({ kind: 'unsupported' });
  });

  it('in a build without a feed checks nothing, on its own or when asked, and stays not checked', async () => {
    const { adapter, calls } = fakeAdapter([], true, false);
    const { seen } = mount(adapter);
    await act(async () => vi.advanceTimersByTime(SILENT_CHECK_DELAY_MS * 2));
    await act(() => seen.api.check());
    expect(calls).toEqual([]);
    expect(seen.api.status).toEqual({ kind: 'idle' });
  });

  it('starts nothing when pressed during a running check', async () => {
    const answer = deferred<PendingUpdate | null>();
    const { adapter, calls } = fakeAdapter([() => answer.promise]);
    const { seen } = mount(adapter);
    await act(async () => vi.advanceTimersByTime(SILENT_CHECK_DELAY_MS));
    expect(seen.api.status).toEqual({ kind: 'checking' });
    await act(() => seen.api.check());
    expect(calls).toEqual(['check']);
    await act(async () => answer.resolve(null));
    expect(seen.api.status).toMatchObject({ kind: 'current' });
  });

  it('reports download progress, then keeps a dismissed update staged and unchecked', async () => {
    const progress = deferred<void>();
    const update: PendingUpdate = {
      release: { version: '0.9.0', notes: 'Faster board.', date: null },
      download: async (onProgress) => {
        onProgress(0, null);
        onProgress(4, 8);
        await progress.promise;
      },
      install: vi.fn(async () => {}),
      close: vi.fn(async () => {}),
    };
    const { adapter, calls } = fakeAdapter([async () => update]);
    const { seen } = mount(adapter, false);
    let checking!: Promise<void>;
    act(() => void (checking = seen.api.check()));
    await settle();
    expect(seen.api.status).toMatchObject({ kind: 'downloading', downloaded: 4, total: 8 });
    await act(async () => {
      progress.resolve();
      await checking;
    });
    expect(seen.api.status.kind).toBe('ready');
    act(() => seen.api.dismiss());
    expect(seen.api.dismissed).toBe(true);
    await act(() => seen.api.check());
    expect(calls).toEqual(['check']);
    expect(seen.api.status.kind).toBe('ready');
  });

  it('reopens the banner for a newly staged release and closes the older handle', async () => {
    const first = pendingUpdate('0.9.0');
    const second = pendingUpdate('0.9.1');
    const { adapter } = fakeAdapter([async () => first.update, async () => Promise.reject(new Error('Network is unreachable (os error 101)')), async () => second.update]);
    const { seen } = mount(adapter, false);
    await act(() => seen.api.check());
    act(() => seen.api.dismiss());
    // Only a failed restart leaves `ready`; after it a check may run again.
    vi.mocked(first.update.install).mockRejectedValueOnce(new Error('disk on fire'));
    await act(() => seen.api.restart());
    expect(seen.api.status).toMatchObject({ kind: 'error', failure: { code: 'install', detail: 'disk on fire' } });
    await act(() => seen.api.check());
    expect(seen.api.status).toMatchObject({ kind: 'error', failure: { code: 'offline' } });
    await act(() => seen.api.check());
    expect(first.update.close).toHaveBeenCalledTimes(1);
    expect(seen.api.status).toMatchObject({ kind: 'ready', release: { version: '0.9.1' } });
    expect(seen.api.dismissed).toBe(false);
  });

  it('restarts by installing and then relaunching', async () => {
    const { update, log } = pendingUpdate('0.9.0');
    const { adapter, calls } = fakeAdapter([async () => update]);
    const { seen } = mount(adapter, false);
    await act(() => seen.api.restart()); // nothing pending: nothing happens
    expect(calls).toEqual([]);
    await act(() => seen.api.check());
    await act(() => seen.api.restart());
    expect(calls).toEqual(['check', 'install', 'restart']);
    expect(log).toEqual(['install 0.9.0']);
  });

  it('installs once for two presses, reports the restart running until it ends, and allows one after a failure', async () => {
    const { update } = pendingUpdate('0.9.0');
    const { adapter, calls } = fakeAdapter([async () => update]);
    const install = deferred<void>();
    vi.mocked(adapter.installUpdate).mockImplementationOnce(() => {
      calls.push('install');
      return install.promise;
    });
    const { seen } = mount(adapter, false);
    await act(() => seen.api.check());
    expect(seen.api.restarting).toBe(false);
    let first!: Promise<void>;
    let second!: Promise<void>;
    act(() => {
      first = seen.api.restart();
      second = seen.api.restart();
    });
    await settle();
    expect(seen.api.restarting).toBe(true);
    await act(() => second);
    expect(calls).toEqual(['check', 'install']);
    await act(async () => {
      install.reject(new Error('install failed: disk full'));
      await first;
    });
    expect(seen.api.restarting).toBe(false);
    expect(seen.api.status).toMatchObject({ kind: 'error', failure: { code: 'install' } });
    await act(() => seen.api.restart());
    expect(calls).toEqual(['check', 'install', 'install', 'restart']);
  });

  it('calls a failed relaunch an install-phase error', async () => {
    const { update } = pendingUpdate('0.9.0');
    const { adapter } = fakeAdapter([async () => update]);
    vi.mocked(adapter.restartApp).mockRejectedValueOnce('The application could not be restarted: odd');
    const { seen } = mount(adapter, false);
    await act(() => seen.api.check());
    await act(() => seen.api.restart());
    expect(seen.api.status).toMatchObject({ kind: 'error', failure: { code: 'install' } });
  });

  it('closes the handle on unmount and changes no state after it', async () => {
    const answer = deferred<PendingUpdate | null>();
    const staged = pendingUpdate('0.9.0');
    const late = pendingUpdate('0.9.1');
    const { adapter } = fakeAdapter([async () => staged.update, () => answer.promise]);
    const { seen, view } = mount(adapter, false);
    await act(() => seen.api.check());
    view.unmount();
    expect(staged.update.close).toHaveBeenCalledTimes(1);
    const errors = vi.spyOn(console, 'error');
    // A check that answers after the driver has gone only frees what it found.
    const { seen: again, view: second } = mount(fakeAdapter([() => answer.promise]).adapter, false);
    const pendingCheck = again.api.check();
    second.unmount();
    answer.resolve(late.update);
    await pendingCheck;
    expect(late.update.close).toHaveBeenCalledTimes(1);
    expect(late.update.download).not.toHaveBeenCalled();
    expect(errors).not.toHaveBeenCalled();
  });

  it('is inert without a provider', async () => {
    const seen: { api?: UpdatesApi } = {};
    function Probe() {
      seen.api = useUpdates();
      return null;
    }
    render(<Probe />);
    expect(seen.api?.status).toEqual({ kind: 'unsupported' });
    expect(seen.api?.dismissed).toBe(false);
    expect(seen.api?.restarting).toBe(false);
    await expect(seen.api?.check()).resolves.toBeUndefined();
    await expect(seen.api?.restart()).resolves.toBeUndefined();
  });
});
