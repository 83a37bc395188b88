import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory } from '@tanstack/react-router';
import { act, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { AppSession } from '@/lib/supabase';
import { fakeClient, profileRow, sessionFor, type FakeClient } from '@/test/fakeClient';
import { mountApp, roleReached } from '@/test/mountApp';
import { ToastProvider } from '@/components/ui/Toast';
import { SessionProvider } from '@/features/auth/session';
import { ROUTE_PATHS, RoutedApp, createAppRouter } from './index';

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function mount(path: string, fake: FakeClient, queryClient = new QueryClient()) {
  return mountApp(path, fake.client, queryClient);
}

const homeOrGuide = (s: AppSession) => (s.profile.role === 'partner' ? '/portal' : '/guide');
const heading = () => screen.getByRole('heading', { level: 1 }).textContent;

describe('ROUTE_PATHS', () => {
  it('lists the root and the gated paths in declaration order, and nothing else', () => {
    expect(ROUTE_PATHS).toEqual([
      '/',
      '/pipeline',
      '/projects',
      '/projects/$projectId',
      '/projects/$projectId/brief',
      '/briefs',
      '/briefs/new',
      '/briefs/$briefId',
      '/evidence',
      '/evidence/$projectId',
      '/library',
      '/library/$',
      '/guide',
      '/guide/$sectionId',
      '/settings',
      '/portal',
      '/economics',
      '/team',
      '/clients',
      '/clients/$clientId',
      '/costs',
      '/insights',
      '/brain',
      '/brain/$slug',
      '/reference',
      '/audit',
      '/contracts',
      '/contracts/$agreementId',
      '/home',
    ]);
  });
});

describe('landing and confinement', () => {
  it.each<[string, AppSession, string]>([
    ['/', sessionFor('cm'), '/home'],
    ['/', sessionFor('partner'), '/portal'],
    ['/projects', sessionFor('dev'), '/pipeline'],
    ['/team', sessionFor('cm'), '/home'],
    ['/portal', sessionFor('owner'), '/home'],
    ['/contracts/a1', sessionFor('dev'), '/home'],
    ['/settings', sessionFor('partner'), '/portal'],
    ['/nowhere', sessionFor('partner'), '/portal'],
    ['/pipeline/nowhere', sessionFor('partner'), '/portal'],
    ['/economics', sessionFor('cm'), '/economics'],
  ])('%s lands a known role on the right screen, replacing the entry', async (path, session, want) => {
    // The session answers only once the first address is reached, as it can on
    // a busy machine: "/" is decided by the role the guards see when it is
    // matched, so the step waits for that role, not for the address.
    const fake = fakeClient({ session });
    const answer = deferred<AppSession | null>();
    fake.auth.getSession.mockReturnValue(answer.promise);
    const { router, history } = mount('/guide', fake);
    await waitFor(() => expect(router.state.location.pathname).toBe('/guide'));
    answer.resolve(session);
    await roleReached(router, session.profile.role);
    await waitFor(() => expect(router.state.location.pathname).toBe(homeOrGuide(session)));
    const before = history.length;
    await act(async () => history.push(path));
    await waitFor(() => expect(router.state.location.pathname).toBe(want));
    expect(history.length).toBe(before + 1);
  });

  it('sends a cold start on / to the board, then a late partner role to the portal without painting a staff screen', async () => {
    const fake = fakeClient();
    const first = deferred<AppSession | null>();
    fake.auth.getSession.mockReturnValue(first.promise);
    const painted: string[] = [];
    const observer = new MutationObserver(() => {
      if (screen.queryByText(/^The pipeline · /)) painted.push('pipeline');
    });
    observer.observe(document.body, { childList: true, subtree: true });
    const { router } = mount('/', fake);
    await waitFor(() => expect(router.state.location.pathname).toBe('/pipeline'));
    expect(await screen.findByText('Restoring session')).toBeTruthy();
    await act(async () => first.resolve(sessionFor('partner')));
    await waitFor(() => expect(router.state.location.pathname).toBe('/portal'));
    await screen.findByText(/^This portal reads the state of the work you referred/);
    observer.disconnect();
    expect(painted).toEqual([]);
  });

  // A cold start decides "/" before the session has answered; the staff member
  // stays on the board, and from then on "/" lands on the role's own home.
  it('keeps a cold start of a staff member on the board, and lands a later / on the role’s home', async () => {
    const fake = fakeClient();
    const first = deferred<AppSession | null>();
    fake.auth.getSession.mockReturnValue(first.promise);
    const { router, history } = mount('/', fake);
    await waitFor(() => expect(router.state.location.pathname).toBe('/pipeline'));
    first.resolve(sessionFor('cm'));
    await roleReached(router, 'cm');
    await screen.findByText(/^The pipeline · /);
    expect(router.state.location.pathname).toBe('/pipeline');
    await act(async () => history.push('/'));
    await waitFor(() => expect(router.state.location.pathname).toBe('/home'));
  });

  it('loads the first screen once when the session is known at mount, and still moves the screen on a later role change', async () => {
    const fake = fakeClient({ mode: 'demo', session: sessionFor('owner') });
    const router = createAppRouter({ history: createMemoryHistory({ initialEntries: ['/pipeline'] }) });
    const invalidate = vi.spyOn(router, 'invalidate');
    render(
      <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
        <ToastProvider>
          <SessionProvider client={fake.client} initial={sessionFor('owner')}>
            <RoutedApp router={router} />
          </SessionProvider>
        </ToastProvider>
      </QueryClientProvider>,
    );
    await screen.findByText(/^The pipeline · /);
    expect(invalidate).not.toHaveBeenCalled();
    act(() => fake.emit({ ...sessionFor('owner'), profile: profileRow('u1', 'partner') }));
    await waitFor(() => expect(router.state.location.pathname).toBe('/portal'));
    expect(invalidate).toHaveBeenCalledTimes(1);
  });

  it('follows the demo role switch at once', async () => {
    const fake = fakeClient({ mode: 'demo', session: sessionFor('owner') });
    const { router } = mount('/pipeline', fake);
    await screen.findByText(/^The pipeline · /);
    act(() => fake.emit({ ...sessionFor('owner'), profile: profileRow('u1', 'partner') }));
    await waitFor(() => expect(router.state.location.pathname).toBe('/portal'));
    act(() => fake.emit(sessionFor('owner')));
    await waitFor(() => expect(router.state.location.pathname).toBe('/home'));
  });
});

describe('search on the address', () => {
  it.each<[string, Record<string, string>]>([
    ['/pipeline?new=project', { new: 'project' }],
    ['/pipeline?new=client', {}],
    ['/projects/abc?focus=advance&x=1', { focus: 'advance' }],
    ['/projects/abc?focus=delete', {}],
    ['/settings?focus=updates&theme=dark', { focus: 'updates' }],
    ['/library/docs/a.md?h=2024&q=x', { h: '2024' }],
    ['/briefs?anything=1', {}],
    ['/audit?table=projects&action=merge', { table: 'projects' }],
  ])('%s keeps %o', async (path, want) => {
    const fake = fakeClient({ session: sessionFor('owner') });
    const { router } = mount(path, fake);
    await waitFor(() => expect(router.state.status).toBe('idle'));
    await waitFor(() => expect(router.state.location.search).toEqual(want));
    expect(router.state.matches.at(-1)?.search).toEqual(want);
  });

  // A link, the palette or Back/Forward reaches an address after the first
  // load; the whitelist must hold there too, not only at a cold start.
  const BAD_ACTOR = 'a'.repeat(35);
  it.each<[string, 'history' | 'navigate', string, Record<string, string>]>([
    ['an address pushed onto the history', 'history', `/audit?actor=${BAD_ACTOR}&action=purge&table=Docs`, {}],
    ['an address pushed onto the history', 'history', '/audit?action=delete&table=Docs', { action: 'delete' }],
    ['a link', 'navigate', '/contracts?kind=nonsense&status=signed', { status: 'signed' }],
    ['a link', 'navigate', '/contracts?status=bogus', {}],
    ['a link', 'navigate', '/projects/abc?focus=delete&stage=7', {}],
    ['a link', 'navigate', '/settings?focus=updates&theme=dark', { focus: 'updates' }],
    ['a link', 'navigate', '/briefs?anything=1', {}],
  ])('%s (%s) to %s keeps %o', async (_how, via, path, want) => {
    const fake = fakeClient({ session: sessionFor('owner') });
    const { router, history } = mount('/guide', fake);
    await waitFor(() => expect(router.state.location.pathname).toBe('/guide'));
    await roleReached(router, 'owner');
    const before = history.length;
    await act(async () => {
      if (via === 'history') history.push(path);
      else await router.navigate({ href: path });
    });
    await waitFor(() => expect(router.state.location.pathname).toBe(path.split('?')[0]));
    await waitFor(() => expect(router.state.location.search).toEqual(want));
    expect(router.state.matches.at(-1)?.search).toEqual(want);
    // The cleaned address replaces the entry, so Back never returns to the raw one.
    expect(history.length).toBe(before + 1);
  });
});

describe('the frame', () => {
  it('titles a project address and adds the name once the screen cached the row', async () => {
    const fake = fakeClient({ session: sessionFor('owner') });
    const qc = new QueryClient();
    mount('/projects/p1', fake, qc);
    await waitFor(() => expect(heading()).toBe('Project'));
    act(() => qc.setQueryData(['projects', 'detail', 'p1'], { id: 'p1', name: 'Blue Lake Shop' }));
    expect(await screen.findByText('Blue Lake Shop')).toBeTruthy();
  });

  it('shows a brief address without a subtitle', async () => {
    const fake = fakeClient({ session: sessionFor('owner') });
    const qc = new QueryClient();
    qc.setQueryData(['projects', 'detail', 'p1'], { id: 'p1', name: 'Blue Lake Shop' });
    mount('/briefs/b1', fake, qc);
    // The builder is a large chunk; under load its first import can take seconds.
    await waitFor(() => expect(heading()).toBe('Brief builder'));
    expect(screen.queryByText('Blue Lake Shop')).toBeNull();
  });

  it('marks the new screen on the rail in the same commit that draws it', async () => {
    const fake = fakeClient({ session: sessionFor('owner') });
    const { router } = mount('/guide', fake);
    await waitFor(() => expect(heading()).toBe('How to use'));
    const marked = () => document.querySelector('nav[aria-label="Main"] a[aria-current="page"]')?.textContent ?? null;
    const boardDrawn = () => [...document.querySelectorAll('main *')].some((el) => el.textContent?.startsWith('The pipeline · '));
    // Read as each commit lands, before any later one can correct it.
    let markedWhenDrawn: string | null | undefined;
    const observer = new MutationObserver(() => {
      if (markedWhenDrawn === undefined && boardDrawn()) markedWhenDrawn = marked();
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    await act(() => router.navigate({ to: '/pipeline' }));
    await waitFor(() => expect(markedWhenDrawn).toBeDefined());
    observer.disconnect();
    expect(markedWhenDrawn).toBe('Pipeline');
  });

  // The two readers run their rail down the whole content area; every other
  // screen, the knowledge base included, sits inside the page padding.
  it.each([
    ['/library', 'Playbook', false],
    ['/library/docs/11-pipeline.md', 'Playbook', false],
    ['/guide', 'How to use', false],
    ['/guide/sign-in', 'How to use', false],
    ['/brain', 'Knowledge base', true],
    ['/brain/some-doc', 'Knowledge base', true],
    ['/pipeline', 'Pipeline', true],
  ])('pads the main region of %s: %s', async (path, title, padded) => {
    mount(path, fakeClient({ session: sessionFor('owner') }));
    await waitFor(() => expect(heading()).toBe(title));
    expect(document.getElementById('main')!.classList.contains('px-[var(--gutter)]')).toBe(padded);
  });

  // Missed outright, or missed beneath the layout (a known first segment):
  // either way one frame, titled "Not found", around the not-found screen.
  it.each(['/nowhere', '/guide/a/b'])('shows the unknown address %s inside one frame', async (path) => {
    const fake = fakeClient({ session: sessionFor('dev') });
    mount(path, fake);
    expect(await screen.findByText('No screen at that address')).toBeTruthy();
    expect(heading()).toBe('Not found');
    expect(screen.getAllByRole('navigation', { name: 'Main' })).toHaveLength(1);
  });

  it('catches a screen that throws and runs it again on Try again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const fake = fakeClient({ session: sessionFor('owner') });
    const { router } = mount('/briefs', fake);
    await screen.findByRole('heading', { level: 2, name: 'Briefs' });
    let fail = true;
    const route = router.routesByPath['/briefs'];
    const original = route.options.component!;
    route.update({
      component: () => {
        if (fail) throw new Error('The brief list broke.');
        return <p>brief list</p>;
      },
    });
    await act(() => router.invalidate());
    await act(() => router.navigate({ to: '/briefs', search: {} }));
    expect(await screen.findByText('This screen stopped')).toBeTruthy();
    expect(screen.getByText('The brief list broke.')).toBeTruthy();
    expect(screen.getByRole('navigation', { name: 'Main' })).toBeTruthy();
    fail = false;
    act(() => screen.getByRole('button', { name: 'Try again' }).click());
    expect(await screen.findByText('brief list')).toBeTruthy();
    route.update({ component: original });
  });
});
