// The one stateful driver of updates: a silent check after start, the
// download, and the restart that only a user's press begins.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { UPDATE_FEED_URL } from './feed';
import { SILENT_CHECK_DELAY_MS, canCheck, classifyUpdateError, type UpdateStatus } from './status';
import { checkForUpdate, installUpdate, restartApp, updatesSupported, type PendingUpdate } from './updater';

export interface UpdatesApi {
  readonly status: UpdateStatus;
  /** Resolves when the check settles. */
  check(): Promise<void>;
  /** Installs and relaunches; a press while one is running starts nothing. */
  restart(): Promise<void>;
  dismiss(): void;
  /** The banner was put away this session. */
  readonly dismissed: boolean;
  /** A restart is installing or relaunching: Restart stays disabled meanwhile. */
  readonly restarting: boolean;
}

/** The operations the driver uses; tests pass their own. */
export interface UpdaterAdapter {
  updatesSupported(): boolean;
  /** False for a build without a backend: it has no feed, so there is nothing to check. */
  hasFeed(): boolean;
  checkForUpdate(): Promise<PendingUpdate | null>;
  installUpdate(update: PendingUpdate): Promise<void>;
  restartApp(): Promise<void>;
}

const shellAdapter: UpdaterAdapter = {
  updatesSupported,
  hasFeed: () => UPDATE_FEED_URL !== null,
  checkForUpdate,
  installUpdate,
  restartApp,
};

const NO_PROVIDER: UpdatesApi = {
  status: { kind: 'unsupported' },
  check: () => Promise.resolve(),
  restart: () => Promise.resolve(),
  dismiss: () => {},
  dismissed: false,
  restarting: false,
};

const UpdatesContext = createContext<UpdatesApi | null>(null);

export interface UpdatesProviderProps {
  /** Off for a harness that wants the shape without the network. */
  autoCheck?: boolean;
  adapter?: UpdaterAdapter;
  children: ReactNode;
}

function closeQuietly(update: PendingUpdate | null) {
  update?.close().catch(() => {
    // an abandoned handle never reports a failure
  });
}

export function UpdatesProvider({ autoCheck = true, adapter = shellAdapter, children }: UpdatesProviderProps) {
  const [status, setStatusState] = useState<UpdateStatus>(() =>
    adapter.updatesSupported() ? { kind: 'idle' } : { kind: 'unsupported' },
  );
  const [dismissed, setDismissedState] = useState(false);
  const [restarting, setRestartingState] = useState(false);
  const statusRef = useRef(status);
  const pending = useRef<PendingUpdate | null>(null);
  const running = useRef(false);
  // Set before the first await, so a second press in the same tick sees it.
  const installing = useRef(false);
  const mounted = useRef(true);

  const setStatus = useCallback((next: UpdateStatus | ((current: UpdateStatus) => UpdateStatus)) => {
    if (!mounted.current) return;
    const value = typeof next === 'function' ? next(statusRef.current) : next;
    statusRef.current = value;
    setStatusState(value);
  }, []);
  const setDismissed = useCallback((value: boolean) => {
    if (mounted.current) setDismissedState(value);
  }, []);

  const check = useCallback(async () => {
    if (!adapter.updatesSupported()) {
      setStatus({ kind: 'unsupported' });
      return;
    }
    // Without a feed the updater could only answer that nothing is published,
    // and the time of that answer would be a check that never happened.
    if (!adapter.hasFeed()) return;
    if (running.current) return;
    // A staged update is kept until a restart: asking the feed again could
    // only replace what the user was told is ready.
    if (!canCheck(statusRef.current)) return;
    running.current = true;
    setStatus({ kind: 'checking' });
    try {
      const update = await adapter.checkForUpdate();
      if (!mounted.current) {
        closeQuietly(update);
        return;
      }
      if (update === null) {
        setStatus({ kind: 'current', checkedAt: Date.now() });
        return;
      }
      closeQuietly(pending.current);
      pending.current = update;
      setStatus({ kind: 'downloading', release: update.release, downloaded: 0, total: null });
      await update.download((downloaded, total) =>
        setStatus((current) => (current.kind === 'downloading' ? { ...current, downloaded, total } : current)),
      );
      setStatus({ kind: 'ready', release: update.release, checkedAt: Date.now() });
      setDismissed(false);
    } catch (thrown) {
      setStatus({ kind: 'error', failure: classifyUpdateError(thrown, 'check'), checkedAt: Date.now() });
    } finally {
      running.current = false;
    }
  }, [adapter, setStatus, setDismissed]);

  const restart = useCallback(async () => {
    const update = pending.current;
    if (!update || installing.current) return;
    installing.current = true;
    if (mounted.current) setRestartingState(true);
    try {
      await adapter.installUpdate(update);
      await adapter.restartApp();
    } catch (thrown) {
      setStatus({ kind: 'error', failure: classifyUpdateError(thrown, 'install'), checkedAt: Date.now() });
    } finally {
      installing.current = false;
      if (mounted.current) setRestartingState(false);
    }
  }, [adapter, setStatus]);

  const dismiss = useCallback(() => setDismissed(true), [setDismissed]);

  useEffect(() => {
    mounted.current = true;
    const timer =
      autoCheck && adapter.updatesSupported() && adapter.hasFeed() ? setTimeout(() => void check(), SILENT_CHECK_DELAY_MS) : undefined;
    return () => {
      if (timer !== undefined) clearTimeout(timer);
      mounted.current = false;
      closeQuietly(pending.current);
      pending.current = null;
    };
  }, [autoCheck, adapter, check]);

  const api = useMemo<UpdatesApi>(
    () => ({ status, check, restart, dismiss, dismissed, restarting }),
    [status, check, restart, dismiss, dismissed, restarting],
  );
  return <UpdatesContext.Provider value={api}>{children}</UpdatesContext.Provider>;
}

/** The provider's api, or an inert `unsupported` one with no provider above. */
export function useUpdates(): UpdatesApi {
  return useContext(UpdatesContext) ?? NO_PROVIDER;
}
