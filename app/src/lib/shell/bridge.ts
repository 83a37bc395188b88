// The page's one road to the native side. Every call looks the shell's
// global up afresh, so a page outside the desktop shell (a browser, jsdom)
// never touches it and tests can install a fake one.

/** The name of the global the shell places on `window` before any page script. */
export const SHELL_GLOBAL = '__PLIM_SHELL__';

/** The shell's answer to one call: a value, or the error exactly as sent. */
export type ShellEnvelope<T = unknown> = { ok: true; value: T } | { ok: false; error: unknown };

/** What the shell's global offers the page. */
export interface ShellGlobal {
  invoke(command: string, args: Record<string, unknown>): Promise<ShellEnvelope>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

export type UnlistenFn = () => void;

type ShellWindow = Window & { [SHELL_GLOBAL]?: ShellGlobal };

function shellGlobal(): ShellGlobal | undefined {
  if (typeof window === 'undefined') return undefined;
  return (window as ShellWindow)[SHELL_GLOBAL] ?? undefined;
}

/** True when the page runs inside the desktop shell; read on every call. */
export function isDesktopShell(): boolean {
  return shellGlobal() !== undefined;
}

/** Thrown when a shell-only call is made outside the shell. */
export class NotInShellError extends Error {
  constructor() {
    super('This needs the desktop app: the page is not running inside its shell.');
    this.name = 'NotInShellError';
  }
}

/**
 * The sentence a rejected shell call carries, trimmed: an Error's message, a
 * plain-string refusal, or an error record's `message`; '' when it has none.
 */
export function rejectionMessage(rejected: unknown): string {
  if (rejected instanceof Error) return rejected.message.trim();
  if (typeof rejected === 'string') return rejected.trim();
  if (rejected && typeof rejected === 'object') {
    const message = (rejected as { message?: unknown }).message;
    if (typeof message === 'string') return message.trim();
  }
  return '';
}

function requireShell(): ShellGlobal {
  const shell = shellGlobal();
  if (!shell) throw new NotInShellError();
  return shell;
}

/**
 * Invokes a native command by name with one object of camelCase arguments.
 * Resolves with its result; rejects with exactly the error the native side
 * sent: the family's error record, or a plain string for a shell refusal.
 */
export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const envelope = await requireShell().invoke(command, args);
  if (envelope.ok) return envelope.value as T;
  throw envelope.error;
}

/** Subscribes to an event; the handler gets each payload, in order. */
export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  return requireShell().listen(event, handler as (payload: unknown) => void);
}

function plugin<T>(service: string, operation: string, args: Record<string, unknown>): Promise<T> {
  return invoke<T>(`plugin:${service}|${operation}`, args);
}

// ---- file system (read-only; picked files and granted folders only) ----

export interface FileInfo {
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  size: number;
  /** Modification time, milliseconds since the epoch. */
  mtime: number;
  mode: number;
}

export interface DirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
}

function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export const fs = {
  async readFile(path: string): Promise<Uint8Array> {
    const answer = await plugin<{ base64: string }>('fs', 'read_file', { path });
    return decodeBase64(answer.base64);
  },
  readTextFile(path: string): Promise<string> {
    return plugin<string>('fs', 'read_text_file', { path });
  },
  exists(path: string): Promise<boolean> {
    return plugin<boolean>('fs', 'exists', { path });
  },
  stat(path: string): Promise<FileInfo> {
    return plugin<FileInfo>('fs', 'stat', { path });
  },
  readDir(path: string): Promise<DirEntry[]> {
    return plugin<DirEntry[]>('fs', 'read_dir', { path });
  },
};

// ---- dialogs ----

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  filters?: DialogFilter[];
  defaultPath?: string;
}

/** A picked path, several with `multiple`, or null when dismissed. A picked path becomes readable. */
export function openDialog(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function openDialog(options?: OpenDialogOptions): Promise<string | null>;
export function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return plugin<string | string[] | null>('dialog', 'open', { ...options });
}

/** A folder chosen in the shell's dialog: `path` to show, `id` for the command that writes into it. */
export interface FolderPick {
  readonly id: string;
  readonly path: string;
}

/** The commands that write into a picked folder; a pick serves exactly one. */
export type FolderPickCommand = 'export_brief_pack' | 'git_clone';

/**
 * One folder, or null when dismissed. The command named by `pickFor` takes
 * the pick's id, once and soon after, and the shell resolves it to the
 * folder itself: page code cannot make up a destination the user did not
 * choose. Rejects with the shell's sentence when the folder is one the app
 * never writes into (the home folder, a hidden or a settings folder).
 */
export function pickFolder(title: string, pickFor: FolderPickCommand): Promise<FolderPick | null> {
  return plugin<FolderPick | null>('dialog', 'open', { directory: true, multiple: false, pickId: true, pickFor, title });
}

export const dialog = { open: openDialog, pickFolder };

// ---- key-value store ----

/** One store file of the shell, shared with the native side. */
export interface ShellStore {
  get<T = unknown>(key: string): Promise<T | null>;
  set(key: string, value: unknown): Promise<void>;
  /** True when the key was there. */
  remove(key: string): Promise<boolean>;
  /** Writes the file now, whole. */
  save(): Promise<void>;
}

export function loadStore(path: string): ShellStore {
  return {
    async get<T>(key: string): Promise<T | null> {
      const answer = await plugin<{ exists: boolean; value: T }>('store', 'get', { path, key });
      return answer.exists ? answer.value : null;
    },
    async set(key: string, value: unknown): Promise<void> {
      await plugin<null>('store', 'set', { path, key, value });
    },
    remove(key: string): Promise<boolean> {
      return plugin<boolean>('store', 'delete', { path, key });
    },
    async save(): Promise<void> {
      await plugin<null>('store', 'save', { path });
    },
  };
}

// One opening per store file and shell: the shell's global lives as long as
// the page, so this is once per page life, and a failed opening stays failed.
const openedStores = new WeakMap<ShellGlobal, Map<string, Promise<ShellStore>>>();

/**
 * Opens a store file once, with automatic saving off: the caller saves after
 * each change. Rejects with the service's error when the file cannot be opened.
 */
export function openStore(path: string): Promise<ShellStore> {
  const shell = requireShell();
  let byPath = openedStores.get(shell);
  if (!byPath) openedStores.set(shell, (byPath = new Map()));
  let opened = byPath.get(path);
  if (!opened) {
    opened = plugin<string>('store', 'load', { path, options: { autoSave: false } }).then(() => loadStore(path));
    byPath.set(path, opened);
  }
  return opened;
}

// ---- opener ----

export const opener = {
  /** Opens an http, https, mailto or tel address in the desktop's handler. */
  async openUrl(url: string): Promise<void> {
    await plugin<null>('opener', 'open_url', { url });
  },
  /** Shows the item selected in the file manager. */
  async revealItemInDir(path: string): Promise<void> {
    await plugin<null>('opener', 'reveal_item_in_dir', { path });
  },
};

// ---- window ----

/** The event by which the shell tells the page that it kept the window open after the page's `window.close()`. */
export const CLOSE_REFUSED_EVENT = 'window:close-refused';

export const appWindow = {
  /**
   * Closes the application's window, which ends the application as its close
   * button does. The shell honours it only right after the person's own click
   * or key press. Resolves once the window has stayed open: the web view kept
   * it, or the shell answered that it refused. While the window closes it
   * never settles, since the page ends with it.
   */
  async close(): Promise<void> {
    let refused!: () => void;
    const answer = new Promise<void>((resolve) => (refused = resolve));
    const unlisten = await listen(CLOSE_REFUSED_EVENT, () => refused());
    try {
      window.close();
      // The desktop web view reports the window closed as soon as it hands
      // the request to the shell, whatever the shell then decides; only a
      // window it kept itself still reads open.
      if (window.closed) await answer;
    } finally {
      unlisten();
    }
  },
};

// ---- process ----

export const appProcess = {
  /** Restarts the application (after an update was installed). */
  async relaunch(): Promise<void> {
    await plugin<null>('process', 'restart', {});
  },
};

// ---- updater ----

/** A newer release the feed offers; its bytes live natively under `handle`. */
export interface UpdaterOffer {
  handle: number;
  version: string;
  currentVersion: string;
  notes: string | null;
  /** RFC 3339, or null. */
  date: string | null;
}

/** Progress of a download, in the order the native side sends it. */
export type UpdaterDownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/** The per-handle event that carries a download's progress. */
export function updaterDownloadEvent(handle: number): string {
  return `updater:download:${handle}`;
}

export const updater = {
  /** The newer release, or null when this build is the newest. */
  check(): Promise<UpdaterOffer | null> {
    return plugin<UpdaterOffer | null>('updater', 'check', {});
  },
  /**
   * Downloads and verifies the release's package. Resolves once it is verified
   * and every progress event, `Finished` last, has reached `onEvent`.
   */
  async download(handle: number, onEvent: (event: UpdaterDownloadEvent) => void): Promise<void> {
    let finished!: () => void;
    const allDelivered = new Promise<void>((resolve) => (finished = resolve));
    const unlisten = await listen<UpdaterDownloadEvent>(updaterDownloadEvent(handle), (event) => {
      onEvent(event);
      if (event.event === 'Finished') finished();
    });
    try {
      await plugin<null>('updater', 'download', { handle });
      // Replies may overtake queued events; the last event closes the download.
      await allDelivered;
    } finally {
      unlisten();
    }
  },
  /** Puts the verified package in place of the running executable. */
  async install(handle: number): Promise<void> {
    await plugin<null>('updater', 'install', { handle });
  },
  /** Drops the handle and whatever bytes it holds. */
  async close(handle: number): Promise<void> {
    await plugin<null>('updater', 'close', { handle });
  },
};
