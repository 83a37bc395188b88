import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '@/components/ui/Toast';
import { UpdateBanner } from '@/components/chrome/UpdateBanner';
import { UPDATE_MESSAGES } from '@/lib/updates';
import { installFakeShell, removeFakeShell } from '@/test/fakeShell';
import { RepoPathPicker } from './RepoPathPicker';
import { NO_FEED_STATUS, UpdatesView } from './Updates';
import type { UpdateStatus } from '@/lib/updates';

const renderPicker = () =>
  render(
    <ToastProvider>
      <RepoPathPicker />
    </ToastProvider>,
  );

beforeEach(() => localStorage.clear());
afterEach(removeFakeShell);

describe('RepoPathPicker outside the shell', () => {
  it('stores the trimmed path, keeps Save disabled while nothing changed, and clears on blank', async () => {
    localStorage.setItem('tolvaran-plim:plim_repo_path', '/old');
    renderPicker();
    const save = screen.getByRole('button', { name: 'Save' });
    expect((save as HTMLButtonElement).disabled).toBe(true);
    const input = screen.getByLabelText('Plim repo path');
    await waitFor(() => expect((input as HTMLInputElement).value).toBe('/old'));
    expect((save as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(input, { target: { value: '  /home/me/tolvaran-plim  ' } });
    expect((save as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(save);
    await screen.findByText('Repo path saved');
    expect(localStorage.getItem('tolvaran-plim:plim_repo_path')).toBe('/home/me/tolvaran-plim');
    expect((save as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(input, { target: { value: '   ' } });
    fireEvent.click(save);
    await screen.findByText('Repo path cleared');
    expect(localStorage.getItem('tolvaran-plim:plim_repo_path')).toBeNull();
  });
});

describe('RepoPathPicker inside the shell', () => {
  const clone = { ok: true, root: '/home/me/plim', missing: [], head: null };

  it('grants the chosen folder before storing it', async () => {
    const shell = installFakeShell(({ command }) => {
      if (command === 'plugin:dialog|open') return { ok: true, value: '/home/me/plim' };
      if (command === 'grant_repo_scope') return { ok: true, value: clone };
      return undefined;
    });
    renderPicker();
    fireEvent.click(screen.getByRole('button', { name: 'Choose folder' }));
    await screen.findByText('Repo path saved');
    expect(shell.stored.plim_repo_path).toBe('/home/me/plim');
    const order = shell.commands().filter((c) => c !== 'plugin:store|get' && c !== 'plugin:store|load');
    expect(order).toEqual(['plugin:dialog|open', 'grant_repo_scope', 'plugin:store|set', 'plugin:store|save']);
  });

  it('keeps the stored path when the grant is refused', async () => {
    installFakeShell(
      ({ command }) => {
        if (command === 'plugin:dialog|open') return { ok: true, value: '/tmp' };
        if (command === 'grant_repo_scope')
          return { ok: false, error: { code: 'NOT_A_PLIM_REPO', message: 'That folder is not a Plim clone.', missing: ['docs'] } };
        return undefined;
      },
      { plim_repo_path: '/home/me/plim' },
    );
    renderPicker();
    fireEvent.click(screen.getByRole('button', { name: 'Choose folder' }));
    await screen.findByText('Repo path not saved');
    expect(screen.getByText('That folder is not a Plim clone.')).toBeTruthy();
    expect((screen.getByLabelText('Plim repo path') as HTMLInputElement).value).toBe('/home/me/plim');
  });

  it('says nothing when the dialog is cancelled, and names a failed store write', async () => {
    let pick: string | null = null;
    const shell = installFakeShell(({ command }) => {
      if (command === 'plugin:dialog|open') return { ok: true, value: pick };
      if (command === 'grant_repo_scope') return { ok: true, value: clone };
      if (command === 'plugin:store|save') return { ok: false, error: 'disk full: settings.json' };
      return undefined;
    });
    renderPicker();
    fireEvent.click(screen.getByRole('button', { name: 'Choose folder' }));
    await act(async () => {});
    expect(screen.queryByRole('status')).toBeNull();
    expect(shell.commands()).not.toContain('grant_repo_scope');
    pick = '/home/me/plim';
    fireEvent.click(screen.getByRole('button', { name: 'Choose folder' }));
    await screen.findByText('Could not save the repo path');
    expect(screen.getByText('disk full: settings.json')).toBeTruthy();
  });
});

describe('UpdatesView and UpdateBanner', () => {
  const FEED = 'https://abc.supabase.co/storage/v1/object/public/releases/latest.json';

  it('shows the failure with its code and detail, and disables the button while staged', () => {
    const onCheck = vi.fn();
    const { rerender } = render(
      <UpdatesView
        feed={FEED}
        onCheck={onCheck}
        status={{ kind: 'error', failure: { code: 'offline', message: UPDATE_MESSAGES.offline, detail: 'dns down' }, checkedAt: 0 }}
      />,
    );
    expect(screen.getByText(UPDATE_MESSAGES.offline)).toBeTruthy();
    expect(screen.getByText('offline: dns down')).toBeTruthy();
    expect(screen.getByText('abc.supabase.co')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Check for updates' }));
    expect(onCheck).toHaveBeenCalledTimes(1);
    rerender(
      <UpdatesView feed={FEED} onCheck={onCheck} status={{ kind: 'ready', release: { version: '0.9.0', notes: null, date: null }, checkedAt: 0 }} />,
    );
    expect(screen.getByText('0.9.0 is downloaded and ready. It installs when you restart.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Check for updates' }) as HTMLButtonElement).disabled).toBe(true);
  });

  const noRelease: UpdateStatus = {
    kind: 'error',
    failure: { code: 'no_release', message: UPDATE_MESSAGES.no_release, detail: 'Could not fetch a valid release JSON from the remote' },
    checkedAt: 0,
  };
  it.each([
    ['no feed, not checked', null, { kind: 'idle' } as UpdateStatus, NO_FEED_STATUS, null],
    ['no feed, nothing found', null, noRelease, NO_FEED_STATUS, null],
    ['a feed with nothing published', FEED, noRelease,
      UPDATE_MESSAGES.no_release, 'no_release: Could not fetch a valid release JSON from the remote'],
  ])('%s: says what this build can check', (_case, feed, status, sentence, detail) => {
    render(<UpdatesView feed={feed} onCheck={vi.fn()} status={status} />);
    expect(screen.getByText(sentence)).toBeTruthy();
    expect(screen.queryByText(/^no_release:/)?.textContent ?? null).toBe(detail);
  });

  it.each([
    ['inside the shell, no feed', null, { kind: 'idle' } as UpdateStatus, true],
    ['inside the shell, a feed', FEED, { kind: 'idle' } as UpdateStatus, false],
    ['outside the shell, no feed', null, { kind: 'unsupported' } as UpdateStatus, false],
  ])('%s: the check button is disabled with its reason only where a check cannot happen', (_case, feed, status, refused) => {
    const onCheck = vi.fn();
    render(<UpdatesView feed={feed} onCheck={onCheck} status={status} />);
    const button = screen.getByRole('button', { name: 'Check for updates' }) as HTMLButtonElement;
    expect(button.disabled).toBe(refused);
    expect(button.parentElement?.getAttribute('title') ?? null).toBe(refused ? NO_FEED_STATUS : null);
    expect(screen.getByText('Never')).toBeTruthy();
    expect(screen.getByText(feed === null ? '—' : 'abc.supabase.co')).toBeTruthy();
    fireEvent.click(button);
    expect(onCheck).toHaveBeenCalledTimes(refused ? 0 : 1);
  });

  it('shows notes as plain text and wires restart and dismiss', () => {
    const onRestart = vi.fn();
    const onDismiss = vi.fn();
    render(<UpdateBanner version="0.9.0" notes={'  <b>Faster</b> board  '} onRestart={onRestart} onDismiss={onDismiss} />);
    expect(screen.getByText('<b>Faster</b> board')).toBeTruthy();
    expect(screen.getByText('v0.9.0')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Restart to update' }));
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss until later' }));
    expect(onRestart).toHaveBeenCalledTimes(1);
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });
});
