// A stand-in for the desktop shell's global: records every call, keeps a
// settings file in memory, and lets a test answer or fail any operation.
import { vi } from 'vitest';
import { CLOSE_REFUSED_EVENT, SHELL_GLOBAL, type ShellEnvelope, type ShellGlobal } from '@/lib/shell';

export interface ShellCall {
  command: string;
  args: Record<string, unknown>;
}

export interface FakeShell {
  readonly calls: ShellCall[];
  /** The store file's members, as the native side would hold them. */
  readonly stored: Record<string, unknown>;
  /** Sends an event to the page's listeners. */
  emit(event: string, payload: unknown): void;
  /** Commands called so far, in order. */
  commands(): string[];
}

/** A test's own answer; returning undefined falls back to the default. */
export type ShellAnswer = (call: ShellCall) => ShellEnvelope | Promise<ShellEnvelope> | undefined;

function storeAnswer(stored: Record<string, unknown>, { command, args }: ShellCall): ShellEnvelope {
  const key = String(args.key);
  switch (command) {
    case 'plugin:store|get':
      return { ok: true, value: { exists: key in stored, value: key in stored ? stored[key] : null } };
    case 'plugin:store|set':
      stored[key] = args.value;
      return { ok: true, value: null };
    case 'plugin:store|delete': {
      const had = key in stored;
      delete stored[key];
      return { ok: true, value: had };
    }
    case 'plugin:store|load':
      return { ok: true, value: String(args.path) };
    default:
      return { ok: true, value: null };
  }
}

/** Installs a fresh fake shell on `window`; `removeFakeShell` takes it away. */
export function installFakeShell(answer?: ShellAnswer, stored: Record<string, unknown> = {}): FakeShell {
  const calls: ShellCall[] = [];
  const handlers = new Map<string, Set<(p: unknown) => void>>();
  const shell: ShellGlobal = {
    async invoke(command, args) {
      const call = { command, args };
      calls.push(call);
      return (await answer?.(call)) ?? storeAnswer(stored, call);
    },
    listen(event, handler) {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => set.delete(handler);
    },
  };
  (window as unknown as Record<string, unknown>)[SHELL_GLOBAL] = shell;
  return {
    calls,
    stored,
    emit: (event, payload) => handlers.get(event)?.forEach((h) => h(payload)),
    commands: () => calls.map((c) => c.command),
  };
}

export function removeFakeShell(): void {
  delete (window as unknown as Record<string, unknown>)[SHELL_GLOBAL];
}

/** What becomes of the page's `window.close()` in the desktop web view. */
export type WindowCloseOutcome = 'closes' | 'refused by the shell' | 'kept by the web view';

/**
 * Stands in for the web view's `window.close()`. Unless the web view keeps
 * the window itself, it reports the window closed at once, as the desktop
 * web view does, and hands the request to the shell, which closes the
 * window or refuses and says so with its event. `removeWindowClose` undoes it.
 */
export function fakeWindowClose(shell: FakeShell, outcome: WindowCloseOutcome) {
  let closed = false;
  Object.defineProperty(window, 'closed', { configurable: true, get: () => closed });
  return vi.spyOn(window, 'close').mockImplementation(() => {
    if (outcome === 'kept by the web view') return;
    closed = true;
    if (outcome === 'refused by the shell') queueMicrotask(() => shell.emit(CLOSE_REFUSED_EVENT, null));
  });
}

export function removeWindowClose(): void {
  delete (window as unknown as Record<string, unknown>).closed;
}
