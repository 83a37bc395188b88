import { act, render, renderHook, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '@/components/ui/Toast';
import type { AppSession } from '@/lib/supabase';
import { fakeClient, profileRow, sessionFor, type FakeClient } from '@/test/fakeClient';
import { AuthGate } from './AuthGate';
import { PROFILE_RECHECK_INTERVAL_MS } from './recheck';
import { SessionProvider, useAuthedSession, useRole, useSession } from './session';

function wrap(fake: FakeClient) {
  return ({ children }: { children: ReactNode }) => (
    <ToastProvider>
      <SessionProvider client={fake.client}>{children}</SessionProvider>
    </ToastProvider>
  );
}

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('hooks outside their providers', () => {
  it('say what is missing', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(() => useSession())).toThrow('Tolvaran Plim: useSession() requires a <SessionProvider> above it.');
    const fake = fakeClient();
    expect(() => renderHook(() => useAuthedSession(), { wrapper: wrap(fake) })).toThrow(
      'Tolvaran Plim: useAuthedSession() was called outside <AuthGate>.',
    );
  });
});

describe('SessionProvider', () => {
  it('restores a session without ever showing the sign-in form', async () => {
    const gate = deferred<AppSession | null>();
    const fake = fakeClient();
    fake.auth.getSession.mockReturnValue(gate.promise);
    render(<AuthGate>app</AuthGate>, { wrapper: wrap(fake) });
    expect(screen.getByText('Restoring session')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Sign in' })).toBeNull();
    await act(async () => gate.resolve(sessionFor('dev')));
    expect(screen.getByText('app')).toBeTruthy();
  });

  it('starts from a session boot handed over: the first render is the screen, read once, events still followed', () => {
    const fake = fakeClient({ mode: 'demo', session: sessionFor('owner') });
    const commits: string[] = [];
    function Probe() {
      const { status } = useSession();
      commits.push(status);
      return <>{status}</>;
    }
    render(
      <ToastProvider>
        <SessionProvider client={fake.client} initial={sessionFor('owner')}>
          <AuthGate>
            <Probe />
          </AuthGate>
        </SessionProvider>
      </ToastProvider>,
    );
    expect(screen.queryByText('Restoring session')).toBeNull();
    expect(commits[0]).toBe('signed-in');
    expect(fake.auth.getSession).not.toHaveBeenCalled();
    act(() => fake.emit(null));
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeTruthy();
  });

  it('treats a failed first read as signed out', async () => {
    const fake = fakeClient();
    fake.auth.getSession.mockRejectedValue(new Error('offline'));
    const { result } = renderHook(() => useSession(), { wrapper: wrap(fake) });
    await waitFor(() => expect(result.current.status).toBe('signed-out'));
  });

  it('follows auth events, including the demo role switch', async () => {
    const fake = fakeClient({ mode: 'demo', session: sessionFor('owner') });
    const { result } = renderHook(() => ({ role: useRole(), api: useSession() }), { wrapper: wrap(fake) });
    await waitFor(() => expect(result.current.role).toBe('owner'));
    expect(result.current.api.demoRoles).toHaveLength(7);
    act(() => result.current.api.setActingRole!('partner'));
    expect(fake.setActingRole).toHaveBeenCalledWith('partner');
    act(() => fake.emit({ ...sessionFor('owner'), profile: profileRow('u1', 'partner') }));
    expect(result.current.role).toBe('partner');
    act(() => fake.emit(null));
    expect(result.current.api.status).toBe('signed-out');
  });

  it('offers no role switch against a live backend', async () => {
    const fake = fakeClient({ session: sessionFor('owner') });
    const { result } = renderHook(() => useSession(), { wrapper: wrap(fake) });
    await waitFor(() => expect(result.current.status).toBe('signed-in'));
    expect(result.current.setActingRole).toBeNull();
    expect(result.current.demoRoles).toEqual([]);
  });

  it('leaves the state alone when sign-in or sign-out fail', async () => {
    const fake = fakeClient({ session: sessionFor('dev') });
    fake.auth.signOut.mockRejectedValue(new Error('offline'));
    const { result } = renderHook(() => useSession(), { wrapper: wrap(fake) });
    await waitFor(() => expect(result.current.status).toBe('signed-in'));
    await expect(act(() => result.current.signOut())).rejects.toThrow('offline');
    expect(result.current.status).toBe('signed-in');
  });
});

describe('profile recheck', () => {
  beforeEach(() => vi.useFakeTimers({ shouldAdvanceTime: true }));
  afterEach(() => vi.useRealTimers());

  async function signedIn(fake: FakeClient) {
    const view = render(
      <AuthGate>
        <p>inside</p>
      </AuthGate>,
      { wrapper: wrap(fake) },
    );
    await screen.findByText('inside');
    await act(async () => {}); // let the recheck clocks arm
    return view;
  }

  it('runs one recheck at a time however often the window is focused', async () => {
    const me = sessionFor('dev');
    const fake = fakeClient({ session: me });
    await signedIn(fake);
    expect(fake.listProfiles).not.toHaveBeenCalled(); // no check at sign-in
    const slow = deferred<readonly unknown[]>();
    fake.listProfiles.mockReturnValue(slow.promise);
    act(() => {
      window.dispatchEvent(new Event('focus'));
      window.dispatchEvent(new Event('focus'));
    });
    await act(() => vi.advanceTimersByTimeAsync(PROFILE_RECHECK_INTERVAL_MS));
    window.dispatchEvent(new Event('focus'));
    expect(fake.listProfiles).toHaveBeenCalledTimes(1);
    await act(async () => slow.resolve([me.profile]));
    fake.listProfiles.mockResolvedValue([me.profile]);
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(fake.listProfiles).toHaveBeenCalledTimes(2);
  });

  it('signs a deactivated profile out at once, without waiting for the backend, and pins the reason', async () => {
    const me = sessionFor('dev');
    const fake = fakeClient({ session: me });
    await signedIn(fake);
    fake.listProfiles.mockResolvedValue([{ ...me.profile, active: false }]);
    fake.auth.signOut.mockReturnValue(new Promise(() => {})); // the network never answers
    await act(() => vi.advanceTimersByTimeAsync(PROFILE_RECHECK_INTERVAL_MS));
    expect(fake.auth.signOut).toHaveBeenCalledTimes(1);
    expect(screen.queryByText('inside')).toBeNull();
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeTruthy();
    expect(screen.getByText('Signed out')).toBeTruthy();
    // Pinned: still there long after any timed toast would have gone.
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(screen.getByText('Your profile is not active yet. Ask the owner to activate it.')).toBeTruthy();
  });

  it('ignores a failing sign-out call after a forced sign-out', async () => {
    const me = sessionFor('dev');
    const fake = fakeClient({ session: me });
    await signedIn(fake);
    fake.listProfiles.mockResolvedValue([{ ...me.profile, active: false }]);
    fake.auth.signOut.mockRejectedValue(new Error('offline'));
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(await screen.findByRole('button', { name: 'Sign in' })).toBeTruthy();
    expect(fake.auth.signOut).toHaveBeenCalledTimes(1);
  });

  it('signs out a removed profile with its own sentence and keeps a session the backend did not deny', async () => {
    const me = sessionFor('dev');
    const fake = fakeClient({ session: me });
    await signedIn(fake);
    fake.listProfiles.mockRejectedValue(new Error('Failed to fetch'));
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(screen.getByText('inside')).toBeTruthy();
    fake.listProfiles.mockResolvedValue([]);
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(screen.getByText('You have an account but no profile in this workspace. Ask the owner to add you.')).toBeTruthy();
    expect(screen.queryByText('inside')).toBeNull();
  });

  it('carries a role changed by the owner to the screens', async () => {
    const me = sessionFor('dev');
    const fake = fakeClient({ session: me });
    const { result } = renderHook(() => useRole(), { wrapper: wrap(fake) });
    await waitFor(() => expect(result.current).toBe('dev'));
    fake.auth.getSession.mockResolvedValue({ ...me, profile: { ...me.profile, role: 'qa' } });
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(result.current).toBe('qa');
  });

  it('drops a verdict that arrives after the session has gone', async () => {
    const me = sessionFor('dev');
    const fake = fakeClient({ session: me });
    const { result } = renderHook(() => useSession(), { wrapper: wrap(fake) });
    await waitFor(() => expect(result.current.status).toBe('signed-in'));
    const slow = deferred<readonly unknown[]>();
    fake.listProfiles.mockReturnValue(slow.promise);
    act(() => window.dispatchEvent(new Event('focus')));
    act(() => fake.emit(null));
    act(() => fake.emit(sessionFor('owner', 'u2')));
    await act(async () => slow.resolve([]));
    expect(result.current.session?.userId).toBe('u2');
    expect(fake.auth.signOut).not.toHaveBeenCalled();
  });
});
