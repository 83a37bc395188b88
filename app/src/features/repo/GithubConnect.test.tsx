import { act, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AppRoleName, TolvaranClient } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { fakeClient, sessionFor } from '@/test/fakeClient';
import { installFakeShell, removeFakeShell, type ShellCall } from '@/test/fakeShell';
import { DEVICE_PAGE_NOT_OPENED_SENTENCE, FLOW_SENTENCES, STORED_SENTENCE, UNVERIFIED_SENTENCE } from './deviceFlow';
import { GithubConnect } from './GithubConnect';
import { GithubConnectView, type GithubConnectViewProps } from './GithubConnectView';
import type { ShellEnvelope } from '@/lib/shell';

function wrap(role: AppRoleName, children: ReactNode) {
  const Providers = dataProviders(fakeClient({ session: sessionFor(role) }).client as TolvaranClient);
  return <Providers>{children}</Providers>;
}

const octo = { login: 'octo', avatarUrl: 'https://avatars.githubusercontent.com/u/1', scopes: ['repo', 'read:org'], verified: false };
const start = (intervalSeconds: number, expiresInSeconds = 900) => ({
  flowId: 'gh-1-1',
  userCode: 'ABCD-1234',
  verificationUri: 'https://github.com/login/device',
  intervalSeconds,
  expiresInSeconds,
});

type Answers = Record<string, (call: ShellCall) => ShellEnvelope | undefined>;

function shellWith(answers: Answers) {
  return installFakeShell((call) => answers[call.command]?.(call) ?? (call.command.startsWith('github_') ? { ok: true, value: null } : undefined));
}

const polls = (shell: ReturnType<typeof installFakeShell>) => shell.commands().filter((c) => c === 'github_device_poll').length;

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

afterEach(() => {
  removeFakeShell();
  vi.useRealTimers();
});

describe('outside the shell', () => {
  it('says sign-in runs in the desktop app', async () => {
    render(wrap('dev', <GithubConnect />));
    expect(await screen.findByText(/GitHub sign-in runs in the desktop app, which holds the token in the OS keychain\./)).toBeTruthy();
  });
});

describe('the mount read', () => {
  it.each<[string, ShellEnvelope, string]>([
    ['not configured', { ok: false, error: { code: 'NOT_CONFIGURED', message: 'x' } }, "GitHub sign-in isn't configured in this build"],
    ['nothing stored', { ok: true, value: null }, 'No GitHub account is connected on this machine. Connecting lets the Repository tab push and pull as you.'],
    ['a stored identity', { ok: true, value: octo }, STORED_SENTENCE],
    ['a store failure', { ok: false, error: { code: 'STORE_UNREADABLE', message: "The app's settings could not be read (gone)." } }, "The app's settings could not be read (gone)."],
  ])('%s', async (_name, answer, text) => {
    shellWith({ github_identity: () => answer });
    render(wrap('dev', <GithubConnect />));
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.queryByText(UNVERIFIED_SENTENCE)).toBeNull();
  });
});

describe('the device flow', () => {
  // The mount settles on real timers; the flow's timers are fake from the click on.
  async function connect(shell: ReturnType<typeof installFakeShell>) {
    const rendered = render(wrap('dev', <GithubConnect />));
    const button = await screen.findByRole('button', { name: 'Connect GitHub' });
    vi.useFakeTimers();
    fireEvent.click(button);
    await advance(0);
    expect(shell.commands()).toContain('plugin:opener|open_url');
    return rendered;
  }

  it.each([
    [0, 1000],
    [45, 30000],
  ])('a receipt interval of %i s polls first after %i ms', async (interval, ms) => {
    const shell = shellWith({ github_device_start: () => ({ ok: true, value: start(interval) }), github_device_poll: () => ({ ok: true, value: { state: 'PENDING' } }) });
    await connect(shell);
    expect(screen.getByLabelText('Your GitHub device code').textContent).toBe('ABCD-1234');
    expect(screen.getByText(FLOW_SENTENCES.waiting)).toBeTruthy();
    await advance(ms - 1);
    expect(polls(shell)).toBe(0);
    await advance(1);
    expect(polls(shell)).toBe(1);
  });

  // The shell opens an address only within a few seconds of the click; a code
  // that GitHub hands over later meets a refusal, which the panel owns up to.
  it.each<[string, ShellEnvelope, boolean]>([
    ['opened', { ok: true, value: null }, false],
    ['refused', { ok: false, error: 'Opening https://github.com/login/device needs a click or key press in the window first; nothing was opened.' }, true],
  ])('a device page the shell %s: the panel says so beside the code only when refused, and the link still opens it', async (_name, opening, told) => {
    let open = opening;
    const shell = shellWith({
      github_device_start: () => ({ ok: true, value: start(5) }),
      github_device_poll: () => ({ ok: true, value: { state: 'PENDING' } }),
      'plugin:opener|open_url': () => open,
    });
    await connect(shell);
    expect(screen.getByLabelText('Your GitHub device code').textContent).toBe('ABCD-1234');
    expect(screen.queryByText(DEVICE_PAGE_NOT_OPENED_SENTENCE) !== null).toBe(told);

    open = { ok: true, value: null };
    fireEvent.click(screen.getByRole('link', { name: 'github.com/login/device' }));
    await advance(0);
    expect(shell.commands().filter((c) => c === 'plugin:opener|open_url')).toHaveLength(2);
    expect(screen.queryByText(DEVICE_PAGE_NOT_OPENED_SENTENCE)).toBeNull();
  });

  it('backs off 10, 20 and 30 s on network failures, then keeps 30 s without the note', async () => {
    let failures = 3;
    const shell = shellWith({
      github_device_start: () => ({ ok: true, value: start(5) }),
      github_device_poll: () => (failures-- > 0 ? { ok: false, error: { code: 'NETWORK', message: 'down' } } : { ok: true, value: { state: 'PENDING' } }),
    });
    await connect(shell);
    await advance(5000);
    expect(polls(shell)).toBe(1);
    expect(screen.getByText(FLOW_SENTENCES.offline)).toBeTruthy();
    for (const [wait, total] of [[10000, 2], [20000, 3], [30000, 4]] as const) {
      await advance(wait - 1);
      expect(polls(shell)).toBe(total - 1);
      await advance(1);
      expect(polls(shell)).toBe(total);
    }
    expect(screen.queryByText(FLOW_SENTENCES.offline)).toBeNull();
    expect(screen.getByText(FLOW_SENTENCES.waiting)).toBeTruthy();
    await advance(29999);
    expect(polls(shell)).toBe(4);
    await advance(1);
    expect(polls(shell)).toBe(5);
  });

  it('connects and toasts, or shows a refusal in its own words', async () => {
    let answer: ShellEnvelope = { ok: true, value: { state: 'CONNECTED', identity: { ...octo, verified: true } } };
    const shell = shellWith({ github_device_start: () => ({ ok: true, value: start(5) }), github_device_poll: () => answer });
    await connect(shell);
    await advance(5000);
    expect(screen.getByText('Connected as octo')).toBeTruthy();
    expect(screen.getByText('octo')).toBeTruthy();
    expect(screen.getByText('repo · read:org')).toBeTruthy();
    expect(screen.queryByText(STORED_SENTENCE)).toBeNull();

    answer = { ok: false, error: { code: 'DENIED', message: 'The sign-in was cancelled on github.com.' } };
    fireEvent.click(screen.getByRole('button', { name: 'Disconnect' }));
    fireEvent.click(screen.getByRole('button', { name: 'Disconnect' }));
    await advance(0);
    fireEvent.click(screen.getByRole('button', { name: 'Connect GitHub' }));
    await advance(0);
    await advance(5000);
    expect(screen.getByText('DENIED')).toBeTruthy();
    expect(screen.getByText('The sign-in was cancelled on github.com.')).toBeTruthy();
  });

  it('ends an expired code locally and sends no poll', async () => {
    const shell = shellWith({ github_device_start: () => ({ ok: true, value: start(5, 3) }), github_device_poll: () => ({ ok: true, value: { state: 'PENDING' } }) });
    await connect(shell);
    await advance(5000);
    expect(polls(shell)).toBe(0);
    expect(screen.getByText(FLOW_SENTENCES.expired)).toBeTruthy();
    expect(screen.getByText('EXPIRED')).toBeTruthy();
  });

  it('sends no poll after an unmount or a cancel', async () => {
    const shell = shellWith({ github_device_start: () => ({ ok: true, value: start(5) }), github_device_poll: () => ({ ok: true, value: { state: 'PENDING' } }) });
    const { unmount } = await connect(shell);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await advance(60000);
    expect(polls(shell)).toBe(0);
    expect(screen.getByRole('button', { name: 'Connect GitHub' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Connect GitHub' }));
    await advance(0);
    expect(screen.getByLabelText('Your GitHub device code')).toBeTruthy();
    unmount();
    await advance(60000);
    expect(polls(shell)).toBe(0);
  });
});

describe('verify and disconnect', () => {
  it('shows the offline sentence after an unreachable verify and toasts a refused one', async () => {
    let verify: ShellEnvelope = { ok: true, value: octo };
    shellWith({ github_identity: () => ({ ok: true, value: octo }), github_identity_verify: () => verify });
    render(wrap('dev', <GithubConnect />));
    fireEvent.click(await screen.findByRole('button', { name: 'Verify' }));
    expect(await screen.findByText(UNVERIFIED_SENTENCE)).toBeTruthy();

    verify = { ok: false, error: { code: 'RATE_LIMITED', message: 'GitHub is rate-limiting this app. Wait a minute and try again.' } };
    fireEvent.click(screen.getByRole('button', { name: 'Verify' }));
    expect(await screen.findByText('Could not verify')).toBeTruthy();
    expect(screen.getByText(UNVERIFIED_SENTENCE)).toBeTruthy();

    verify = { ok: true, value: null };
    fireEvent.click(screen.getByRole('button', { name: 'Verify' }));
    expect(await screen.findByText('GitHub disconnected')).toBeTruthy();
    expect(await screen.findByRole('button', { name: 'Connect GitHub' })).toBeTruthy();
  });

  it('disconnects in two steps, and Keep it disarms', async () => {
    const shell = shellWith({ github_identity: () => ({ ok: true, value: octo }) });
    render(wrap('dev', <GithubConnect />));
    fireEvent.click(await screen.findByRole('button', { name: 'Disconnect' }));
    expect(screen.getByText(/Disconnect this machine\? The token is removed from the keychain/)).toBeTruthy();
    expect(shell.commands()).not.toContain('github_disconnect');
    fireEvent.click(screen.getByRole('button', { name: 'Keep it' }));
    expect(screen.getByRole('button', { name: 'Verify' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Disconnect' }));
    fireEvent.click(screen.getByRole('button', { name: 'Disconnect' }));
    expect(await screen.findByText('GitHub disconnected')).toBeTruthy();
    expect(shell.commands().filter((c) => c === 'github_disconnect')).toHaveLength(1);
  });
});

describe('the view', () => {
  const base: GithubConnectViewProps = {
    view: { phase: 'loading' },
    canConnect: true,
    busy: false,
    confirmingDisconnect: false,
    onConnect: vi.fn(),
    onCancel: vi.fn(),
    onOpenDevicePage: vi.fn(),
    onVerify: vi.fn(),
    onDisconnect: vi.fn(),
    onConfirmDisconnect: vi.fn(),
    onKeep: vi.fn(),
  };

  it('shows an avatar only from GitHub’s avatar host over https', () => {
    for (const [url, shown] of [
      ['https://avatars.githubusercontent.com/u/1', true],
      ['http://avatars.githubusercontent.com/u/1', false],
      ['https://evil.example/u/1', false],
      ['', false],
    ] as const) {
      const { container, unmount } = render(<GithubConnectView {...base} view={{ phase: 'connected', identity: { ...octo, avatarUrl: url } }} />);
      expect(container.querySelector('img') !== null).toBe(shown);
      unmount();
    }
  });

  it('offers no actions without the capability', () => {
    const { rerender } = render(<GithubConnectView {...base} canConnect={false} view={{ phase: 'disconnected' }} />);
    expect(screen.getByText('Not connected.')).toBeTruthy();
    rerender(<GithubConnectView {...base} canConnect={false} view={{ phase: 'connected', identity: octo }} />);
    expect(screen.queryByRole('button')).toBeNull();
  });
});
