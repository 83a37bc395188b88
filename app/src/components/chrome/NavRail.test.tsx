import { createMemoryHistory, createRootRoute, createRouter, RouterProvider } from '@tanstack/react-router';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { AppRoleName } from '@/lib/supabase';
import { NavRail } from './NavRail';

function renderRail(props: { role: AppRoleName | null; pathname?: string; collapsed?: boolean; badges?: Record<string, number>; routerAt?: string }) {
  const root = createRootRoute({
    component: () => (
      <NavRail
        pathname={props.pathname ?? '/pipeline'}
        collapsed={props.collapsed ?? false}
        onToggleCollapsed={() => {}}
        macInset={false}
        role={props.role}
        {...(props.badges ? { badges: props.badges } : {})}
      />
    ),
  });
  const router = createRouter({ routeTree: root, history: createMemoryHistory({ initialEntries: [props.routerAt ?? '/'] }) });
  return { ...render(<RouterProvider router={router as never} />), router };
}

describe('NavRail', () => {
  it('draws nothing but the mark and the toggle while the role is unknown', async () => {
    renderRail({ role: null });
    await screen.findByRole('button', { name: 'Collapse the sidebar' });
    expect(screen.queryAllByRole('link')).toEqual([]);
  });

  it('keeps one row current while the router already stands on the next address', async () => {
    // A navigation from a project to Settings: the router's address moves
    // first, the drawn screen (the pathname the frame passes) after it.
    renderRail({ role: 'owner', pathname: '/projects/abc', routerAt: '/settings' });
    await screen.findByRole('link', { name: 'Pipeline' });
    const current = screen.getAllByRole('link').filter((link) => link.getAttribute('aria-current') === 'page');
    expect(current.map((link) => link.textContent)).toEqual(['Pipeline']);
  });

  it('lights the row that owns the address, with links to the right places', async () => {
    renderRail({ role: 'owner', pathname: '/projects/abc' });
    const pipeline = await screen.findByRole('link', { name: 'Pipeline' });
    expect(pipeline.getAttribute('aria-current')).toBe('page');
    expect(screen.getByRole('link', { name: 'Briefs' }).getAttribute('aria-current')).toBeNull();
    expect(screen.getByRole('link', { name: 'Playbook' }).getAttribute('href')).toBe('/library');
    expect(screen.getByRole('link', { name: 'Team' }).getAttribute('href')).toBe('/team');
    expect(screen.queryByRole('link', { name: 'Portal' })).toBeNull();
  });

  it('opens a row on a plain click and leaves a modified click to the browser', async () => {
    const { router } = renderRail({ role: 'owner', routerAt: '/pipeline' });
    const briefs = await screen.findByRole('link', { name: 'Briefs' });
    const ctrlClick = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ctrlKey: true });
    briefs.dispatchEvent(ctrlClick);
    expect(ctrlClick.defaultPrevented).toBe(false);
    expect(router.history.location.pathname).toBe('/pipeline');
    await userEvent.click(briefs);
    expect(router.history.location.pathname).toBe('/briefs');
  });

  it.each([
    [0, null],
    [1, ', 1 thing needs you'],
    [2, ', 2 things need you'],
  ])('reads a Home count of %i', async (count, hidden) => {
    renderRail({ role: 'cm', badges: { '/home': count } });
    const home = await screen.findByRole('link', { name: hidden ? `Home${hidden}` : 'Home' });
    expect(home.textContent).toBe(count > 0 ? `Home${count}${hidden}` : 'Home');
  });

  it('keeps names and tells the blurb in a tooltip when collapsed', async () => {
    renderRail({ role: 'dev', collapsed: true, badges: { '/home': 3 } });
    expect(await screen.findByRole('button', { name: 'Expand the sidebar' })).toBeTruthy();
    const home = screen.getByRole('link', { name: 'Home, 3 things need you' });
    await userEvent.hover(home);
    expect((await screen.findByRole('tooltip')).textContent).toBe(
      'Home — 3 waiting. What needs attention — money, invoices, open loops and launches.',
    );
  });
});
