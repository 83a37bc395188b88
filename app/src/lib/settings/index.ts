// The machine-local key-value store: facts that belong to this machine (the
// Plim clone, project bindings, the theme), never to the hosted backend.
// Inside the desktop shell it is the shell's settings file, which the native
// start-up reads too; in a plain browser it is browser-local storage.
import { isDesktopShell, openStore, type ShellStore } from '@/lib/shell';

/** The shell's store file; the native start-up opens the same name. */
export const SETTINGS_STORE_FILE = 'settings.json';
/** The key of the Plim repository clone's path; the native side reads it too. */
export const PLIM_REPO_PATH_KEY = 'plim_repo_path';

const LOCAL_PREFIX = 'tolvaran-plim:';

/** The browser-local entry of a key; the theme's pre-paint cache uses it too. */
export function localStorageKey(key: string): string {
  return LOCAL_PREFIX + key;
}

export type SettingsBackend = 'shell-store' | 'local-storage';

/** A string store; every operation answers asynchronously. */
export interface SettingsStorage {
  readonly kind: SettingsBackend;
  /** The stored string, or null when the key is absent. */
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  remove(key: string): Promise<void>;
}

// Autosave is off on this handle: every write is followed by an explicit
// save, so the file on disk is whole and current once the call resolves.
const shellBackend: SettingsStorage = {
  kind: 'shell-store',
  async get(key) {
    const store: ShellStore = await openStore(SETTINGS_STORE_FILE);
    const value = await store.get(key);
    return typeof value === 'string' ? value : null;
  },
  async set(key, value) {
    const store = await openStore(SETTINGS_STORE_FILE);
    await store.set(key, value);
    await store.save();
  },
  async remove(key) {
    const store = await openStore(SETTINGS_STORE_FILE);
    await store.remove(key);
    await store.save();
  },
};

// Storage switched off, private mode or a full quota are normal here: the
// store then behaves as empty and ignores writes.
const localBackend: SettingsStorage = {
  kind: 'local-storage',
  async get(key) {
    await Promise.resolve();
    try {
      return window.localStorage.getItem(localStorageKey(key));
    } catch {
      return null;
    }
  },
  async set(key, value) {
    await Promise.resolve();
    try {
      window.localStorage.setItem(localStorageKey(key), value);
    } catch {
      // ignored: see above
    }
  },
  async remove(key) {
    await Promise.resolve();
    try {
      window.localStorage.removeItem(localStorageKey(key));
    } catch {
      // ignored: see above
    }
  },
};

/** The store of where the page runs now; chosen afresh on every call. */
export function getSettingsStorage(): SettingsStorage {
  return isDesktopShell() ? shellBackend : localBackend;
}
