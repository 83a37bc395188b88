import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell } from '@/test/fakeShell';
import {
  NOT_DESKTOP_GIT,
  NOT_DESKTOP_GITHUB,
  gitBindCheck,
  gitBranches,
  gitCancel,
  gitClone,
  gitCommit,
  gitDiff,
  gitEnvCheck,
  gitPrUrl,
  gitPull,
  gitPush,
  gitStatus,
  gitSwitch,
  githubDevicePoll,
  githubDeviceStart,
  githubDisconnect,
  githubIdentity,
  githubIdentityVerify,
  newRunId,
  toGitError,
  toGithubError,
} from './wire';

afterEach(() => removeFakeShell());

const sink = () => undefined;

describe('outside the desktop shell', () => {
  it('answers every git and GitHub bridge with its family record and calls nothing', async () => {
    const git = [
      gitEnvCheck(),
      gitBindCheck('/p', null),
      gitStatus('/p'),
      gitDiff('/p', 'a', false),
      gitCommit('/p', 'm', ['a']),
      gitBranches('/p'),
      gitSwitch('/p', 'main', false),
      gitPrUrl('/p'),
      gitPush('/p', 'r', sink),
      gitPull('/p', 'r', sink),
      gitClone('u', '/p', 'd', 'r', sink),
    ];
    for (const result of await Promise.all(git)) expect(result).toEqual({ ok: false, error: NOT_DESKTOP_GIT });
    const github = [githubDeviceStart(), githubDevicePoll('f'), githubIdentity(), githubIdentityVerify(), githubDisconnect()];
    for (const result of await Promise.all(github)) expect(result).toEqual({ ok: false, error: NOT_DESKTOP_GITHUB });
    expect(await gitCancel('r')).toBe(false);
  });
});

describe('rejections become records', () => {
  it.each<[string, unknown, unknown]>([
    ['a coded record', { code: 'REMOTE_MISMATCH', message: 'm', exitCode: 1 }, { code: 'REMOTE_MISMATCH', message: 'm', exitCode: 1 }],
    ['a code added natively', { code: 'NEW_CODE' }, { code: 'NEW_CODE', message: 'NEW_CODE' }],
    ['an exit code that is not a number', { code: 'NONZERO_EXIT', message: 'x', exitCode: '1' }, { code: 'NONZERO_EXIT', message: 'x' }],
    ['a bare string', 'invalid args `path`', { code: 'IPC_FAILED', message: 'git failed before it could say why: invalid args `path`' }],
    ['an Error', new Error('boom'), { code: 'IPC_FAILED', message: 'git failed before it could say why: boom' }],
    ['anything else', { weird: 1 }, { code: 'IPC_FAILED', message: 'git failed before it could say why: {"weird":1}' }],
  ])('git: %s', (_name, rejection, expected) => {
    expect(toGitError(rejection)).toEqual(expected);
  });

  it.each<[string, unknown, unknown]>([
    ['a coded record', { code: 'DENIED', message: 'The sign-in was cancelled on github.com.' }, { code: 'DENIED', message: 'The sign-in was cancelled on github.com.' }],
    ['a code without message', { code: 'KEYCHAIN' }, { code: 'KEYCHAIN', message: 'KEYCHAIN' }],
    ['a bare string', 'refused', { code: 'IPC_FAILED', message: 'GitHub sign-in failed before it could say why: refused' }],
    ['a number', 42, { code: 'IPC_FAILED', message: 'GitHub sign-in failed before it could say why: 42' }],
  ])('GitHub: %s', (_name, rejection, expected) => {
    expect(toGithubError(rejection)).toEqual(expected);
  });

  it('answers a shell refusal through the bridge, and a cancel rejection as false', async () => {
    installFakeShell(({ command }) => (command === 'git_status' || command === 'git_cancel' ? { ok: false, error: 'no such command' } : undefined));
    expect(await gitStatus('/p')).toEqual({ ok: false, error: { code: 'IPC_FAILED', message: 'git failed before it could say why: no such command' } });
    expect(await gitCancel('r')).toBe(false);
  });
});

describe('arguments', () => {
  it('sends the camelCase arguments, the expected remote only when set', async () => {
    const shell = installFakeShell(({ command }) => (command === 'git_cancel' ? { ok: true, value: true } : { ok: true, value: null }));
    await gitBindCheck('/p', null);
    await gitBindCheck('/p', '');
    await gitBindCheck('/p', 'https://github.com/a/b');
    await gitDiff('/p', 'f.txt', true);
    await gitCommit('/p', 'msg', ['a', 'b']);
    await gitSwitch('/p', 'main', false);
    await githubDevicePoll('gh-1-2');
    expect(await gitCancel('run-1')).toBe(true);
    expect(shell.calls).toEqual([
      { command: 'git_bind_check', args: { path: '/p' } },
      { command: 'git_bind_check', args: { path: '/p' } },
      { command: 'git_bind_check', args: { path: '/p', expectedRemoteUrl: 'https://github.com/a/b' } },
      { command: 'git_diff', args: { path: '/p', file: 'f.txt', staged: true } },
      { command: 'git_commit', args: { path: '/p', message: 'msg', paths: ['a', 'b'] } },
      { command: 'git_switch', args: { path: '/p', branch: 'main', create: false } },
      { command: 'github_device_poll', args: { flowId: 'gh-1-2' } },
      { command: 'git_cancel', args: { runId: 'run-1' } },
    ]);
  });

  it('makes run ids from a UUID, or from base 36 without one', () => {
    expect(newRunId()).toMatch(/^run-[0-9a-f-]{36}$/);
    // A platform without randomUUID.
    const spy = vi.spyOn(globalThis.crypto, 'randomUUID').mockReturnValue(undefined as never);
    expect(newRunId()).toMatch(/^run-[0-9a-z]+$/);
    spy.mockRestore();
  });
});

describe('streamed runs', () => {
  it('subscribes before invoking, hands every line on and releases the subscription', async () => {
    const order: string[] = [];
    const lines: unknown[] = [];
    let fake!: ReturnType<typeof installFakeShell>;
    fake = installFakeShell(({ command, args }) => {
      if (command !== 'git_push') return undefined;
      order.push('invoke');
      fake.emit(`git://line/${String(args.runId)}`, { seq: 0, stream: 'stderr', text: 'Counting objects' });
      return { ok: true, value: { branch: 'main', setUpstream: true } };
    });
    const global = window as unknown as { __PLIM_SHELL__: { listen: (e: string, h: (p: unknown) => void) => () => void } };
    const listen = global.__PLIM_SHELL__.listen;
    let released = 0;
    global.__PLIM_SHELL__.listen = (event, handler) => {
      order.push(`listen ${event}`);
      const off = listen(event, handler);
      return () => {
        released += 1;
        off();
      };
    };
    const result = await gitPush('/p', 'run-7', (l) => lines.push(l));
    expect(result).toEqual({ ok: true, value: { branch: 'main', setUpstream: true } });
    expect(order).toEqual(['listen git://line/run-7', 'invoke']);
    expect(lines).toEqual([{ seq: 0, stream: 'stderr', text: 'Counting objects' }]);
    expect(released).toBe(1);
    fake.emit('git://line/run-7', { seq: 1, stream: 'stdout', text: 'late' });
    expect(lines).toHaveLength(1);
  });

  it('releases the subscription after a rejection, and pull answers null', async () => {
    let released = 0;
    installFakeShell(({ command }) =>
      command === 'git_push' ? { ok: false, error: { code: 'KILLED', message: 'git was stopped.' } } : command === 'git_pull' ? { ok: true, value: { branch: 'main', setUpstream: false } } : undefined,
    );
    const global = window as unknown as { __PLIM_SHELL__: { listen: (e: string, h: (p: unknown) => void) => () => void } };
    const listen = global.__PLIM_SHELL__.listen;
    global.__PLIM_SHELL__.listen = (event, handler) => {
      const off = listen(event, handler);
      return () => {
        released += 1;
        off();
      };
    };
    expect(await gitPush('/p', 'r1', sink)).toEqual({ ok: false, error: { code: 'KILLED', message: 'git was stopped.' } });
    expect(await gitPull('/p', 'r2', sink)).toEqual({ ok: true, value: null });
    expect(released).toBe(2);
  });
});
