import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  SHELL_GLOBAL,
  NotInShellError,
  appProcess,
  fs,
  invoke,
  isDesktopShell,
  listen,
  loadStore,
  openDialog,
  opener,
  rejectionMessage,
  updater,
  type ShellEnvelope,
  type ShellGlobal,
} from './bridge';

type Call = { command: string; args: Record<string, unknown> };

/** A fake shell global that answers each call from a script. */
function installShell(answer: (call: Call) => ShellEnvelope) {
  const calls: Call[] = [];
  const handlers = new Map<string, Set<(p: unknown) => void>>();
  const shell: ShellGlobal = {
    invoke: vi.fn(async (command: string, args: Record<string, unknown>) => {
      calls.push({ command, args });
      return answer({ command, args });
    }),
    listen: (event, handler) => {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => set.delete(handler);
    },
  };
  (window as unknown as Record<string, unknown>)[SHELL_GLOBAL] = shell;
  const emit = (event: string, payload: unknown) => handlers.get(event)?.forEach((h) => h(payload));
  return { calls, emit };
}

afterEach(() => {
  delete (window as unknown as Record<string, unknown>)[SHELL_GLOBAL];
});

describe('isDesktopShell', () => {
  it('follows the global as it comes and goes, without a reload', () => {
    expect(isDesktopShell()).toBe(false);
    installShell(() => ({ ok: true, value: null }));
    expect(isDesktopShell()).toBe(true);
    delete (window as unknown as Record<string, unknown>)[SHELL_GLOBAL];
    expect(isDesktopShell()).toBe(false);
  });

  it('is false where there is no window', () => {
    vi.stubGlobal('window', undefined);
    try {
      expect(isDesktopShell()).toBe(false);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('invoke', () => {
  it('passes the name and camelCase arguments and resolves with the value', async () => {
    const { calls } = installShell(() => ({ ok: true, value: { ok: true, root: '/r' } }));
    await expect(invoke('validate_plim_repo', { path: '/r' })).resolves.toEqual({ ok: true, root: '/r' });
    expect(calls).toEqual([{ command: 'validate_plim_repo', args: { path: '/r' } }]);
  });

  it.each([
    ['a family error record', { code: 'PATH_EMPTY', message: 'No Plim repo path is configured. Set it in Settings.', missing: [] }],
    ['a plain-text shell refusal', 'Command nope not found'],
  ])('rejects with exactly %s', async (_, error) => {
    installShell(() => ({ ok: false, error }));
    const failure = await invoke('x').catch((e: unknown) => e);
    expect(failure).toStrictEqual(error);
  });

  it('refuses outside the shell without calling anything', async () => {
    await expect(invoke('validate_plim_repo', { path: '/' })).rejects.toBeInstanceOf(NotInShellError);
  });
});

describe('listen', () => {
  it('delivers payloads in order until unsubscribed', async () => {
    const { emit } = installShell(() => ({ ok: true, value: null }));
    const seen: unknown[] = [];
    const unlisten = await listen<{ seq: number }>('run-1', (p) => seen.push(p.seq));
    emit('run-1', { seq: 0 });
    emit('other', { seq: 9 });
    emit('run-1', { seq: 1 });
    unlisten();
    emit('run-1', { seq: 2 });
    expect(seen).toEqual([0, 1]);
  });
});

describe('plug-in bindings', () => {
  it('name each service operation and shape its answer', async () => {
    const { calls } = installShell(({ command }) => {
      switch (command) {
        case 'plugin:fs|read_file':
          return { ok: true, value: { base64: btoa('\u0000\u00ffhi') } };
        case 'plugin:store|get':
          return { ok: true, value: { exists: false, value: null } };
        case 'plugin:dialog|open':
          return { ok: true, value: '/picked/file.pdf' };
        default:
          return { ok: true, value: null };
      }
    });

    expect(Array.from(await fs.readFile('/a'))).toEqual([0, 255, 104, 105]);
    const store = loadStore('settings.json');
    expect(await store.get('theme')).toBeNull();
    await store.set('theme', 'dark');
    await store.save();
    expect(await openDialog({ title: 'Pick', filters: [{ name: 'PDF', extensions: ['pdf'] }] })).toBe(
      '/picked/file.pdf',
    );
    await opener.openUrl('https://example.com/');
    await opener.revealItemInDir('/tmp/x');
    await appProcess.relaunch();

    expect(calls.map((c) => c.command)).toEqual([
      'plugin:fs|read_file',
      'plugin:store|get',
      'plugin:store|set',
      'plugin:store|save',
      'plugin:dialog|open',
      'plugin:opener|open_url',
      'plugin:opener|reveal_item_in_dir',
      'plugin:process|restart',
    ]);
    expect(calls[2].args).toEqual({ path: 'settings.json', key: 'theme', value: 'dark' });
  });

  it('answer a present value as stored', async () => {
    installShell(() => ({ ok: true, value: { exists: true, value: { login: 'x' } } }));
    expect(await loadStore('settings.json').get('github_identity')).toEqual({ login: 'x' });
  });

  it('carry the service refusal as the rejection', async () => {
    installShell(() => ({ ok: false, error: 'Reading /etc/passwd is not allowed' }));
    await expect(fs.readTextFile('/etc/passwd')).rejects.toBe('Reading /etc/passwd is not allowed');
  });
});

describe('rejectionMessage', () => {
  it('reads the sentence of every shape a shell call rejects with', () => {
    const cases: [unknown, string][] = [
      [new Error(' Permission denied '), 'Permission denied'],
      ['  Reading /etc/passwd is not allowed\n', 'Reading /etc/passwd is not allowed'],
      [{ code: 'PATH_NOT_FOUND', message: 'Nothing exists at /x.' }, 'Nothing exists at /x.'],
      [{ code: 'NO_MESSAGE' }, ''],
      [{ message: 42 }, ''],
      [null, ''],
      [undefined, ''],
      [7, ''],
    ];
    for (const [rejected, want] of cases) expect([rejected, rejectionMessage(rejected)]).toEqual([rejected, want]);
  });
});

describe('updater binding', () => {
  it('checks, downloads with per-handle events in order, installs and closes by handle', async () => {
    let emitLater: (() => void) | undefined;
    const { calls, emit } = installShell(({ command }) => {
      if (command === 'plugin:updater|check')
        return { ok: true, value: { handle: 3, version: '0.9.0', currentVersion: '0.8.0', notes: null, date: null } };
      if (command === 'plugin:updater|download') {
        // The reply arrives before the last events: the download still waits for Finished.
        emit('updater:download:3', { event: 'Started', data: { contentLength: 4 } });
        emitLater = () => {
          emit('updater:download:3', { event: 'Progress', data: { chunkLength: 4 } });
          emit('updater:download:9', { event: 'Finished' });
          emit('updater:download:3', { event: 'Finished' });
        };
      }
      return { ok: true, value: null };
    });
    expect(await updater.check()).toMatchObject({ handle: 3, version: '0.9.0' });
    const seen: string[] = [];
    let done = false;
    const download = updater.download(3, (e) => seen.push(e.event)).then(() => (done = true));
    await new Promise((r) => setTimeout(r, 0));
    expect(done).toBe(false);
    emitLater?.();
    await download;
    expect(seen).toEqual(['Started', 'Progress', 'Finished']);
    await updater.install(3);
    await updater.close(3);
    expect(calls.map((c) => [c.command, c.args])).toEqual([
      ['plugin:updater|check', {}],
      ['plugin:updater|download', { handle: 3 }],
      ['plugin:updater|install', { handle: 3 }],
      ['plugin:updater|close', { handle: 3 }],
    ]);
  });

  it('rejects a failed download without waiting for events', async () => {
    installShell(() => ({ ok: false, error: 'signature verification failed: the package does not match its signature' }));
    await expect(updater.download(1, () => {})).rejects.toMatch(/signature/);
  });
});
