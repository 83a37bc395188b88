import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, removeFakeShell } from '@/test/fakeShell';
import { PLIM_REPO_PATH_KEY, localStorageKey } from '@/lib/settings';
import { NOT_IN_SHELL_ERROR, grantRepoScope, loadLibrary, toPlimLibError } from './index';

afterEach(removeFakeShell);

const validation = {
  ok: true,
  root: '/home/me/tolvaran-plim',
  missing: [],
  head: { branch: 'main', sha: 'a'.repeat(40), shortSha: 'aaaaaaa', detached: false, source: 'LOOSE_REF' },
};

describe('grantRepoScope', () => {
  it('asks the native grant with the path and resolves with the validation', async () => {
    const shell = installFakeShell(() => ({ ok: true, value: validation }));
    await expect(grantRepoScope('/home/me/tolvaran-plim')).resolves.toEqual({ ok: true, value: validation });
    expect(shell.calls).toEqual([{ command: 'grant_repo_scope', args: { path: '/home/me/tolvaran-plim' } }]);
  });

  it('resolves a refusal, never throws', async () => {
    installFakeShell(() => ({
      ok: false,
      error: { code: 'NOT_A_PLIM_REPO', message: 'That folder is not a clone.', missing: ['docs', 7, 'skills'] },
    }));
    await expect(grantRepoScope('/tmp')).resolves.toEqual({
      ok: false,
      error: { code: 'NOT_A_PLIM_REPO', message: 'That folder is not a clone.', missing: ['docs', 'skills'] },
    });
  });

  it('answers NOT_IN_SHELL outside the shell without calling', async () => {
    await expect(grantRepoScope('/x')).resolves.toEqual({ ok: false, error: NOT_IN_SHELL_ERROR });
  });
});

describe('toPlimLibError', () => {
  it.each([
    ['a native record', { code: 'SCOPE_DENIED', message: 'no scope' }, 'SCOPE_DENIED', 'no scope'],
    ['a native code without a message', { code: 'PATH_EMPTY' }, 'PATH_EMPTY', 'PATH_EMPTY'],
    ['a shell refusal', 'missing or non-text argument `path`', 'IPC_FAILED', 'did not say why: missing or non-text argument `path`'],
    ['an error object', new Error('bridge gone'), 'IPC_FAILED', 'did not say why: bridge gone'],
    ['an unknown code', { code: 'NOPE', detail: 1 }, 'IPC_FAILED', 'did not say why: {"code":"NOPE","detail":1}'],
  ])('%s', (_, rejection, code, message) => {
    const error = toPlimLibError(rejection);
    expect(error.code).toBe(code);
    expect(error.message.endsWith(message)).toBe(true);
    expect(error.missing).toEqual([]);
  });
});

describe('loadLibrary', () => {
  const index = { root: '/home/me/plim', head: validation.head, entries: [], skipped: [] };
  afterEach(() => window.localStorage.clear());

  it.each([
    ['in a plain browser', false, undefined],
    ['in the shell', true, undefined],
    ['in the shell with a path of spaces', true, '   '],
  ])('reads the built-in copy with no path set, %s, calling nothing', async (_, inShell, stored) => {
    const shell = inShell ? installFakeShell(undefined, stored === undefined ? {} : { plim_repo_path: stored }) : null;
    const state = await loadLibrary();
    expect(state.status).toBe('ready');
    if (state.status !== 'ready') return;
    expect(state.path).toBe('bundled');
    expect(state.index.head.source).toBe('BUNDLED');
    expect(state.index.entries).toHaveLength(15);
    expect(state.nav[0]!.label).toBe('Docs');
    expect(shell?.commands().filter((c) => !c.startsWith('plugin:store')) ?? []).toEqual([]);
  });

  it('is unavailable outside the shell with a stored path', async () => {
    window.localStorage.setItem(localStorageKey(PLIM_REPO_PATH_KEY), '/home/me/plim');
    await expect(loadLibrary()).resolves.toEqual({ status: 'unavailable', path: '/home/me/plim', error: NOT_IN_SHELL_ERROR });
  });

  it('grants, then indexes, on every load', async () => {
    const shell = installFakeShell(
      ({ command }) =>
        command === 'grant_repo_scope' ? { ok: true, value: validation } : command === 'index_plim_repo' ? { ok: true, value: index } : undefined,
      { plim_repo_path: ' /home/me/plim ' },
    );
    const state = await loadLibrary();
    await loadLibrary();
    expect(state).toMatchObject({ status: 'ready', path: '/home/me/plim', index });
    expect(shell.calls.filter((c) => !c.command.startsWith('plugin:store'))).toEqual([
      { command: 'grant_repo_scope', args: { path: '/home/me/plim' } },
      { command: 'index_plim_repo', args: { path: '/home/me/plim' } },
      { command: 'grant_repo_scope', args: { path: '/home/me/plim' } },
      { command: 'index_plim_repo', args: { path: '/home/me/plim' } },
    ]);
  });

  it('is invalid when the grant refuses, without indexing', async () => {
    const error = { code: 'NOT_A_PLIM_REPO', message: 'Not a clone.', missing: ['lessons'] };
    const shell = installFakeShell(({ command }) => (command === 'grant_repo_scope' ? { ok: false, error } : undefined), {
      plim_repo_path: '/tmp',
    });
    await expect(loadLibrary()).resolves.toEqual({ status: 'invalid', path: '/tmp', error });
    expect(shell.commands()).not.toContain('index_plim_repo');
  });
});
