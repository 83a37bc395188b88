import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, removeFakeShell } from '@/test/fakeShell';
import { NOT_IN_SHELL_ERROR, grantRepoScope, toPlimLibError } from './index';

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
