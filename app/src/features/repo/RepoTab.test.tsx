import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ToastProvider } from '@/components/ui/Toast';
import { createDemoClient, DEMO_IDS, resetDemoStore } from '@/lib/demo';
import type { ShellEnvelope } from '@/lib/shell';
import type { AppRoleName } from '@/lib/supabase';
import { installFakeShell, removeFakeShell, type ShellCall } from '@/test/fakeShell';
import { mountApp } from '@/test/mountApp';
import { RepositorySection } from './RepositorySection';
import type { GitStatus } from './wire';

const project = { id: 'p1', name: 'Olive Row', repo_url: 'https://github.com/acme/olive' };

const status: GitStatus = {
  branch: 'main',
  upstream: 'origin/main',
  ahead: 2,
  behind: 1,
  clean: false,
  entries: [
    { path: 'a.txt', origPath: null, staged: true, kind: 'MODIFIED' },
    { path: 'a.txt', origPath: null, staged: false, kind: 'MODIFIED' },
    { path: 'new.txt', origPath: 'old.txt', staged: true, kind: 'RENAMED' },
  ],
};
const branches = { current: 'main', branches: [{ name: 'main', upstream: 'origin/main', current: true }, { name: 'topic', upstream: null, current: false }] };

type Answers = Record<string, (call: ShellCall) => ShellEnvelope | Promise<ShellEnvelope> | undefined>;

function shellWith(answers: Answers, stored: Record<string, unknown> = { 'repo_path:p1': '/clone' }) {
  const defaults: Answers = {
    git_status: () => ({ ok: true, value: status }),
    git_branches: () => ({ ok: true, value: branches }),
    git_diff: () => ({ ok: true, value: { text: '@@ -1 +1 @@\n-old\n+new\n', truncated: false, binary: false } }),
  };
  return installFakeShell((call) => (answers[call.command] ?? defaults[call.command])?.(call), stored);
}

/** An answer that stays pending until the test releases it. */
function heldAnswer() {
  let release!: (v: ShellEnvelope) => void;
  const pending = () =>
    new Promise<ShellEnvelope>((resolve) => {
      release = resolve;
    });
  return { pending, release: (v: ShellEnvelope) => release(v) };
}

function wrap(children: ReactNode) {
  return (
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <ToastProvider>{children}</ToastProvider>
    </QueryClientProvider>
  );
}

const section = (role: AppRoleName | null) => render(wrap(<RepositorySection project={project} role={role} />));

afterEach(() => removeFakeShell());

describe('who sees what', () => {
  it('renders nothing without repo.view, and the desktop note outside the shell', () => {
    const { unmount } = section('qa');
    expect(document.getElementById('project-repository')).toBeNull();
    expect(screen.queryByText('Needs the desktop app')).toBeNull();
    unmount();
    section('cm');
    expect(screen.getByText('Needs the desktop app')).toBeTruthy();
    expect(document.getElementById('project-repository')).not.toBeNull();
  });

  it('lets a cm read status, files and diffs but offers no commit, remote or branches', async () => {
    shellWith({});
    section('cm');
    expect(await screen.findByText('Changed files')).toBeTruthy();
    expect(screen.getByText('Dirty')).toBeTruthy();
    expect(screen.getByText('↑2 ↓1')).toBeTruthy();
    fireEvent.click(screen.getAllByRole('button', { name: /a\.txt/ })[0]);
    expect(await screen.findByText('−1')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Commit' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Push' })).toBeNull();
    expect(screen.queryByRole('region', { name: 'Branches' })).toBeNull();
  });

  it('gives a dev one checkbox per path, and a renamed file commits with its former path', async () => {
    let committed: unknown = null;
    const shell = shellWith({
      git_commit: ({ args }) => {
        committed = args;
        return { ok: true, value: { sha: 'abcdef1234567', files: 2 } };
      },
    });
    section('dev');
    expect(await screen.findByRole('region', { name: 'Commit' })).toBeTruthy();
    expect(screen.getAllByRole('checkbox')).toHaveLength(2);
    expect(screen.getByText('old.txt → new.txt', { exact: false })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Commit message'), { target: { value: 'Rename' } });
    fireEvent.click(screen.getAllByRole('checkbox')[1]);
    fireEvent.click(screen.getByRole('button', { name: 'Commit 1 file' }));
    expect(await screen.findByText('Committed abcdef1')).toBeTruthy();
    expect(committed).toEqual({ path: '/clone', message: 'Rename', paths: ['new.txt', 'old.txt'] });
    expect(shell.commands().filter((c) => c === 'git_status').length).toBeGreaterThan(1);
  });
});

describe('binding', () => {
  it('stores the clone’s top folder, not the chosen subfolder', async () => {
    const shell = shellWith(
      {
        'plugin:dialog|open': () => ({ ok: true, value: '/clone/sub' }),
        git_bind_check: () => ({ ok: true, value: { root: '/clone', currentBranch: 'main', originUrl: project.repo_url } }),
      },
      {},
    );
    section('dev');
    fireEvent.click(await screen.findByRole('button', { name: 'Choose the clone folder' }));
    expect(await screen.findByText('Changed files')).toBeTruthy();
    expect(shell.stored['repo_path:p1']).toBe('/clone');
    expect(shell.calls.find((c) => c.command === 'git_bind_check')?.args).toEqual({ path: '/clone/sub', expectedRemoteUrl: project.repo_url });
  });

  it.each([
    ['REMOTE_MISMATCH', 'x', /its origin points at a different remote than this project's/],
    ['PATH_NOT_FOUND', 'Nothing exists at /gone (No such file).', /Nothing exists at \/gone/],
  ])('shows a %s refusal under the button', async (code, message, text) => {
    shellWith({ 'plugin:dialog|open': () => ({ ok: true, value: '/gone' }), git_bind_check: () => ({ ok: false, error: { code, message } }) }, {});
    section('cm');
    expect(await screen.findByText('You can read where this repo stands once it is bound.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Choose the clone folder' }));
    expect(await screen.findByText(code)).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('shows a status refusal with a way to unbind', async () => {
    const shell = shellWith({ git_status: () => ({ ok: false, error: { code: 'NOT_A_REPO', message: 'x' } }) });
    section('dev');
    fireEvent.click(await screen.findByRole('button', { name: 'Unbind this folder' }));
    expect(await screen.findByText('No clone bound')).toBeTruthy();
    expect('repo_path:p1' in shell.stored).toBe(false);
  });
});

describe('push and pull', () => {
  it('streams lines into the log and a cancel ends the push as KILLED', async () => {
    const held = heldAnswer();
    let fake!: ReturnType<typeof installFakeShell>;
    fake = shellWith({
      git_push: ({ args }) => {
        queueMicrotask(() => fake.emit(`git://line/${String(args.runId)}`, { seq: 0, stream: 'stderr', text: 'Enumerating objects: 3' }));
        return held.pending();
      },
      git_cancel: () => {
        held.release({ ok: false, error: { code: 'KILLED', message: 'git was stopped.' } });
        return { ok: true, value: true };
      },
    });
    section('dev');
    fireEvent.click(await screen.findByRole('button', { name: 'Push' }));
    expect(await screen.findByText('Pushing…')).toBeTruthy();
    expect(await screen.findByText('Enumerating objects: 3')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Pull' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(await screen.findByText('KILLED')).toBeTruthy();
    expect(screen.getByText('git was stopped.')).toBeTruthy();
    const push = fake.calls.find((c) => c.command === 'git_push')!;
    expect(fake.calls.find((c) => c.command === 'git_cancel')?.args).toEqual({ runId: push.args.runId });
    expect(String(push.args.runId)).toMatch(/^run-/);
    await waitFor(() => expect(screen.queryByText('Pushing…')).toBeNull());
  });

  it('reads the status again after a pull that was stopped part-way, as after one that finished', async () => {
    const deleted: GitStatus = { ...status, entries: [{ path: 'gone.txt', origPath: null, staged: false, kind: 'DELETED' }] };
    const stopped = 'git was stopped. The work tree may be part-updated: git status shows what changed.';
    for (const [answer, after] of [
      [{ ok: false, error: { code: 'KILLED', message: stopped } }, stopped],
      [{ ok: true, value: { branch: 'main', setUpstream: false } }, 'Pulled'],
    ] as const) {
      let pulled = false;
      const shell = shellWith({
        git_status: () => ({ ok: true, value: pulled ? deleted : status }),
        git_pull: () => {
          pulled = true;
          return answer;
        },
      });
      const { unmount } = section('dev');
      expect(await screen.findByRole('button', { name: /new\.txt/ })).toBeTruthy();
      const reads = shell.commands().filter((c) => c === 'git_status').length;
      fireEvent.click(screen.getByRole('button', { name: 'Pull' }));
      expect(await screen.findByText(after)).toBeTruthy();
      expect(await screen.findByRole('button', { name: /gone\.txt/ })).toBeTruthy();
      expect(shell.commands().filter((c) => c === 'git_status').length).toBeGreaterThan(reads);
      unmount();
      removeFakeShell();
    }
  });

  it('commits while a push runs, with only the branch buttons held back', async () => {
    const push = heldAnswer();
    const shell = shellWith({
      git_push: push.pending,
      git_commit: () => ({ ok: true, value: { sha: '1234567abcdef', files: 1 } }),
    });
    section('dev');
    fireEvent.click(await screen.findByRole('button', { name: 'Push' }));
    expect(await screen.findByText('Pushing…')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'topic' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Commit message'), { target: { value: 'Fix while pushing' } });
    fireEvent.click(screen.getAllByRole('checkbox')[0]);
    const commit = screen.getByRole('button', { name: 'Commit 1 file' }) as HTMLButtonElement;
    expect(commit.disabled).toBe(false);
    fireEvent.click(commit);
    expect(await screen.findByText('Committed 1234567')).toBeTruthy();
    expect(shell.commands()).toContain('git_commit');
    await act(async () => push.release({ ok: true, value: { branch: 'main', setUpstream: false } }));
    expect(await screen.findByText('Pushed')).toBeTruthy();
  });

  it('holds a commit back while a pull runs, and lets it go once the pull ends', async () => {
    const pull = heldAnswer();
    const shell = shellWith({ git_pull: pull.pending });
    section('dev');
    fireEvent.click(await screen.findByRole('button', { name: 'Pull' }));
    expect(await screen.findByText('Pulling…')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Commit message'), { target: { value: 'Fix while pulling' } });
    fireEvent.click(screen.getAllByRole('checkbox')[0]);
    const commit = screen.getByRole('button', { name: 'Commit 1 file' }) as HTMLButtonElement;
    expect(commit.disabled).toBe(true);
    fireEvent.click(commit);
    expect(shell.commands()).not.toContain('git_commit');
    await act(async () => pull.release({ ok: true, value: { branch: 'main', setUpstream: false } }));
    expect(await screen.findByText('Pulled')).toBeTruthy();
    await waitFor(() => expect((screen.getByRole('button', { name: 'Commit 1 file' }) as HTMLButtonElement).disabled).toBe(false));
  });

  it('toasts a pull, and a pull-request refusal as a warning', async () => {
    shellWith({
      git_pull: () => ({ ok: true, value: { branch: 'main', setUpstream: false } }),
      git_pr_url: () => ({ ok: false, error: { code: 'NOT_GITHUB', message: 'gitlab.com/x is not a github.com repository.' } }),
    });
    section('owner');
    fireEvent.click(await screen.findByRole('button', { name: 'Pull' }));
    expect(await screen.findByText('Pulled')).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Open PR' }));
    });
    expect(await screen.findByText('No pull-request page')).toBeTruthy();
  });
});

describe('project screen', () => {
  beforeEach(resetDemoStore);

  it('mounts the repository section under its tab', async () => {
    mountApp(`/projects/${DEMO_IDS.projectReview}`, createDemoClient());
    const tab = await screen.findByRole('tab', { name: 'Repository' });
    expect(document.getElementById('project-repository')).toBeNull();
    fireEvent.click(tab);
    await waitFor(() => expect(document.getElementById('project-repository')).not.toBeNull());
    expect(screen.getByText('Needs the desktop app')).toBeTruthy();
  });
});
