import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ToastProvider } from '@/components/ui/Toast';
import type { ShellEnvelope } from '@/lib/shell';
import { installFakeShell, removeFakeShell } from '@/test/fakeShell';
import { RepositorySection } from './RepositorySection';
import type { GitStatus } from './wire';

const project = { id: 'p1', name: 'Olive Row', repo_url: 'https://github.com/acme/olive' };
const branches = { current: 'main', branches: [{ name: 'main', upstream: null, current: true }] };

function sectionWith(status: GitStatus) {
  const answers: Record<string, ShellEnvelope> = {
    git_status: { ok: true, value: status },
    git_branches: { ok: true, value: branches },
    git_diff: { ok: true, value: { text: 'rename from old.txt\nrename to new.txt\n', truncated: false, binary: false } },
    git_commit: { ok: true, value: { sha: 'abcdef1234567', files: 1 } },
  };
  const shell = installFakeShell((call) => answers[call.command], { 'repo_path:p1': '/clone' });
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <ToastProvider>
        <RepositorySection project={project} role="dev" />
      </ToastProvider>
    </QueryClientProvider>,
  );
  return shell;
}

const base: GitStatus = { branch: 'main', upstream: null, ahead: 0, behind: 0, clean: false, entries: [] };

afterEach(() => removeFakeShell());

describe('what a look ran without', () => {
  it('names the filters the status switched off, and says nothing when there were none', async () => {
    sectionWith({ ...base, filtersSwitchedOff: ['lfs', 'crypt'], entries: [{ path: 'a.bin', origPath: null, staged: false, kind: 'MODIFIED' }] });
    expect(
      await screen.findByText(
        'This app switched off the filters "lfs" and "crypt", which this repository\'s own configuration defines, so files they would clean can show as changed.',
      ),
    ).toBeTruthy();
    removeFakeShell();
    document.body.innerHTML = '';
    sectionWith(base);
    expect(await screen.findByText('Changed files')).toBeTruthy();
    expect(screen.queryByText(/switched off the filter/)).toBeNull();
  });
});

describe('a staged rename', () => {
  it('asks for its diff with its source, and a work-tree change without one', async () => {
    const shell = sectionWith({
      ...base,
      entries: [
        { path: 'new.txt', origPath: 'old.txt', staged: true, kind: 'RENAMED' },
        { path: 'new.txt', origPath: 'old.txt', staged: false, kind: 'MODIFIED' },
      ],
    });
    const rows = await screen.findAllByRole('button', { name: /new\.txt/ });
    fireEvent.click(rows[0]);
    await waitFor(() => expect(shell.calls.filter((c) => c.command === 'git_diff')).toHaveLength(1));
    expect(shell.calls.find((c) => c.command === 'git_diff')?.args).toEqual({ path: '/clone', file: 'new.txt', staged: true, origPath: 'old.txt' });
    fireEvent.click(rows[1]);
    await waitFor(() => expect(shell.calls.filter((c) => c.command === 'git_diff')).toHaveLength(2));
    expect(shell.calls.filter((c) => c.command === 'git_diff')[1].args).toEqual({ path: '/clone', file: 'new.txt', staged: false });
  });
});

describe('names git gives as bytes', () => {
  it('keeps two names that show alike apart, and hands each back by its bytes', async () => {
    // "\xff\xfe" and "\xc0\xaf": both show as two replacement characters.
    const shown = '\ufffd\ufffd';
    const shell = sectionWith({
      ...base,
      entries: [
        { path: shown, origPath: null, staged: false, kind: 'MODIFIED', pathBytes: '//4=' },
        { path: shown, origPath: null, staged: false, kind: 'MODIFIED', pathBytes: 'wK8=' },
        { path: 'plain.txt', origPath: null, staged: false, kind: 'MODIFIED' },
      ],
    });
    const rows = await screen.findAllByRole('button', { name: new RegExp(shown) });
    expect(rows).toHaveLength(2);
    fireEvent.click(rows[1]);
    await waitFor(() => expect(shell.calls.some((c) => c.command === 'git_diff')).toBe(true));
    expect(shell.calls.find((c) => c.command === 'git_diff')?.args).toEqual({ path: '/clone', file: shown, staged: false, fileBytes: 'wK8=' });

    expect(screen.getAllByRole('checkbox')).toHaveLength(3);
    fireEvent.change(screen.getByLabelText('Commit message'), { target: { value: 'Names' } });
    fireEvent.click(screen.getAllByRole('checkbox')[1]);
    fireEvent.click(screen.getAllByRole('checkbox')[2]);
    fireEvent.click(screen.getByRole('button', { name: 'Commit 2 files' }));
    await waitFor(() => expect(shell.calls.some((c) => c.command === 'git_commit')).toBe(true));
    expect(shell.calls.find((c) => c.command === 'git_commit')?.args).toEqual({
      path: '/clone',
      message: 'Names',
      paths: ['plain.txt'],
      pathBytes: ['wK8='],
    });
  });
});
