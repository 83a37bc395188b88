import { QueryClient } from '@tanstack/react-query';
import { createMemoryHistory } from '@tanstack/react-router';
import { act, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dataKeys } from '@/lib/data';
import { createDemoClient, resetDemoStore } from '@/lib/demo';
import { createAppRouter } from '@/router';
import * as screens from '@/router/screens';
import { getClient, resetClientForTests } from '@/lib/supabase/client';
import { mountCountingCommits } from '@/test/countedApp';
import { fakeClient, sessionFor } from '@/test/fakeClient';
import { BOOT_LIMIT_MS, sessionAtBoot, settleBoot, settleFirstScreen, startFirstScreen, stalledSentence } from './boot';

const openedOn = (path: string) => () => createAppRouter({ history: createMemoryHistory({ initialEntries: [path] }) });

afterEach(() => resetClientForTests());

describe('startFirstScreen', () => {
  // Boot runs it before the backend's chunk has loaded: nothing on the way may need the client.
  // A cold start has no role yet, so / goes to the board; any other address is its own screen.
  it.each([
    ['/', 'PipelineScreen'],
    ['/clients', 'ClientsScreen'],
  ] as const)('opened on %s, fetches %s and nothing else before the client exists', async (path, screen) => {
    resetClientForTests();
    expect(() => getClient()).toThrowError(/not loaded yet/);
    const wanted = vi.spyOn(screens[screen], 'preload');
    const others = (Object.keys(screens) as (keyof typeof screens)[])
      .filter((name) => screens[name] !== screens[screen] && 'preload' in screens[name])
      .map((name) => vi.spyOn(screens[name] as { preload: () => Promise<void> }, 'preload'));
    const router = startFirstScreen(openedOn(path));
    await waitFor(() => expect(wanted).toHaveBeenCalled());
    for (const other of others) expect(other).not.toHaveBeenCalled();
    // The router handed on is the one that fetched, so its first load finds the chunk there.
    expect(router.history.location.pathname).toBe(path === '/' ? '/pipeline' : path);
  });
});

describe('sessionAtBoot', () => {
  it('hands over the demo store’s session, and leaves the hosted one (a network read) to the provider', async () => {
    const demo = fakeClient({ mode: 'demo', session: sessionFor('owner') });
    await expect(sessionAtBoot(demo.client)).resolves.toEqual(sessionFor('owner'));
    const signedOut = fakeClient({ mode: 'demo', session: null });
    await expect(sessionAtBoot(signedOut.client)).resolves.toBeNull();
    const live = fakeClient({ session: sessionFor('owner') });
    await expect(sessionAtBoot(live.client)).resolves.toBeUndefined();
    expect(live.auth.getSession).not.toHaveBeenCalled();
  });
});

describe('settleFirstScreen', () => {
  beforeEach(resetDemoStore);

  it('settles on the board with its answers, so the first commit draws the carded board', async () => {
    const client = createDemoClient();
    const session = (await client.auth.getSession())!;
    const queryClient = new QueryClient({ defaultOptions: { queries: { staleTime: 30_000, retry: false } } });
    const router = startFirstScreen(openedOn('/'));
    await settleFirstScreen(router, session, queryClient, client);
    expect(router.state.status).toBe('idle');
    expect(router.state.matches.at(-1)).toMatchObject({ routeId: '/_app/pipeline', status: 'success' });
    expect(queryClient.getQueryData(dataKeys.projects.list())).toBeDefined();
    const first = mountCountingCommits(router, client, queryClient, session);
    await waitFor(() => expect(first.boardDrawnAt()).toBeDefined());
    expect(first.boardDrawnAt()).toBe(1);
  });

  // The settled load stays open until a render acknowledges it, and the
  // mounted router loads nothing while one is open: an address that moved
  // in between was left undrawn under the window's new address.
  it('follows the address until the mounted router takes over, so an address changed before the mount is the screen drawn', async () => {
    const client = createDemoClient();
    const session = (await client.auth.getSession())!;
    const queryClient = new QueryClient({ defaultOptions: { queries: { staleTime: 30_000, retry: false } } });
    const router = startFirstScreen(openedOn('/'));
    const handOver = await settleFirstScreen(router, session, queryClient, client);
    router.history.push('/clients');
    // Handed over once the first commit is in, as the entry module does.
    await act(async () => {
      mountCountingCommits(router, client, queryClient, session);
    });
    handOver();
    await waitFor(() => expect(router.state.matches.at(-1)).toMatchObject({ routeId: '/_app/clients', status: 'success' }));
    expect(router.state.resolvedLocation?.pathname).toBe('/clients');
    // Handed over, the mounted router alone follows: the next address is drawn too.
    await act(async () => router.history.push('/costs'));
    await waitFor(() => expect(router.state.matches.at(-1)).toMatchObject({ routeId: '/_app/costs', status: 'success' }));
  });

  it('follows a guard’s redirect before the first render, and reads nothing for a screen that is not the board', async () => {
    const client = createDemoClient();
    const queryClient = new QueryClient();
    const router = openedOn('/pipeline')();
    await settleFirstScreen(router, sessionFor('partner'), queryClient, client);
    expect(router.state.location.pathname).toBe('/portal');
    expect(router.state.matches.at(-1)).toMatchObject({ routeId: '/_app/portal', status: 'success' });
    expect(queryClient.getQueryData(dataKeys.projects.list())).toBeUndefined();
  });

  it('with the session not known yet, loads under no role and reads nothing ahead', async () => {
    const client = createDemoClient();
    const queryClient = new QueryClient();
    const router = openedOn('/clients')();
    await settleFirstScreen(router, undefined, queryClient, client);
    expect(router.options.context).toEqual({ role: null });
    expect(router.state.matches.at(-1)).toMatchObject({ routeId: '/_app/clients', status: 'success' });
    expect(queryClient.getQueryCache().getAll()).toEqual([]);
  });
});

describe('settleBoot', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ['answers the value of steps that finish', async () => 'booted', { ok: true, value: 'booted' }],
    [
      'names the step that rejected, with its reason',
      async (step: (name: string) => void) => {
        step('loading the backend client');
        throw new TypeError('Failed to fetch dynamically imported module: app://host/assets/client.js');
      },
      { ok: false, failure: { step: 'loading the backend client', reason: 'Failed to fetch dynamically imported module: app://host/assets/client.js' } },
    ],
    [
      'gives a reason when the rejection carries none',
      async (step: (name: string) => void) => {
        step('reading the session');
        throw undefined;
      },
      { ok: false, failure: { step: 'reading the session', reason: 'The step failed without saying why.' } },
    ],
    [
      'meets a step that throws before its first await',
      (step: (name: string) => void) => {
        step('preparing the router');
        throw new Error('no window');
      },
      { ok: false, failure: { step: 'preparing the router', reason: 'no window' } },
    ],
  ] as const)('%s', async (_, run, outcome) => {
    await expect(settleBoot(run as (step: (name: string) => void) => Promise<unknown>)).resolves.toEqual(outcome);
  });

  it('gives up on a step still running at the limit, and ignores its late answer', async () => {
    vi.useFakeTimers();
    let late: (value: string) => void = () => {};
    const answered = vi.fn();
    void settleBoot(async (step) => {
      step('opening the first screen');
      return new Promise<string>((resolve) => (late = resolve));
    }).then(answered);
    await vi.advanceTimersByTimeAsync(BOOT_LIMIT_MS - 1);
    expect(answered).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(answered).toHaveBeenCalledWith({ ok: false, failure: { step: 'opening the first screen', reason: stalledSentence(BOOT_LIMIT_MS) } });
    late('too late');
    await vi.advanceTimersByTimeAsync(0);
    expect(answered).toHaveBeenCalledTimes(1);
    expect(stalledSentence(BOOT_LIMIT_MS)).toBe('The start did not finish within 20 seconds: a part of the application never arrived.');
  });
});
