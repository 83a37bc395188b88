import { createMemoryHistory, createRootRoute, createRoute, createRouter, Outlet, RouterProvider } from '@tanstack/react-router';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { useSession } from '@/features/auth/session';
import { createDemoClient, DEMO_IDS as ID, resetDemoStore } from '@/lib/demo';
import type { AppRoleName, TolvaranClient } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { mountApp } from '@/test/mountApp';
import { ContractsRoute } from './ContractsRoute';

beforeEach(() => resetDemoStore());

function RoleProbe() {
  const { session } = useSession();
  return <span data-testid="role">{session?.profile.role ?? ''}</span>;
}

/** The screen alone at `path`, under the session and a router with no guard, beside a probe of the session's role. */
function mountScreen(path: string, client: TolvaranClient) {
  const root = createRootRoute({
    component: () => (
      <>
        <RoleProbe />
        <div data-testid="screen">
          <Outlet />
        </div>
      </>
    ),
  });
  const screens = ['/contracts', '/contracts/$agreementId'].map((p) => createRoute({ getParentRoute: () => root, path: p, component: ContractsRoute }));
  const router = createRouter({ routeTree: root.addChildren(screens), history: createMemoryHistory({ initialEntries: [path] }) });
  const Providers = dataProviders(client);
  const view = render(
    <Providers>
      <RouterProvider router={router as never} />
    </Providers>,
  );
  return {
    roleSeen: () => view.queryByTestId('role')?.textContent ?? null,
    get screen() {
      return view.getByTestId('screen');
    },
    unmount: view.unmount,
  };
}

const titles = () => [...document.querySelectorAll('tbody tr')].map((row) => row.querySelectorAll('td')[1]?.textContent);

describe('the contracts register', () => {
  it('drops an unknown kind, keeps the status, and filters by counterparty', async () => {
    const { router } = mountApp('/contracts?kind=lease&status=signed', createDemoClient());
    await waitFor(() => expect(titles()).toHaveLength(2));
    expect(router.state.location.search).toEqual({ status: 'signed' });
    expect(titles()).toEqual(['Referral Partner Agreement', 'Saffron Street ordering']);
    fireEvent.change(screen.getByLabelText('Counterparty'), { target: { value: 'ronen' } });
    expect(titles()).toEqual(['Referral Partner Agreement']);
    fireEvent.click(screen.getByRole('button', { name: 'Clear filters' }));
    await waitFor(() => expect(titles()).toHaveLength(4));
  });

  it('counts the tiles and reads an unknown contract as missing', async () => {
    mountApp('/contracts', createDemoClient());
    await screen.findByText('Referral Partner Agreement');
    // The contractor draft has no studio signature yet.
    await waitFor(() => expect(screen.getByText('Awaiting your signature').parentElement?.textContent).toContain('1'));
    resetDemoStore();
    mountApp('/contracts/nope', createDemoClient());
    expect(await screen.findByText('There is no contract with this id.')).toBeTruthy();
  });

  it('opens a contract on the agreement card with its kind as the heading', async () => {
    mountApp(`/contracts/${ID.agreementPartner}`, createDemoClient());
    expect(await screen.findByText('Partner contract')).toBeTruthy();
    expect(screen.getByText('With Ronen Dagan.')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Back to Contracts' })).toBeTruthy();
  });

  // Mounted on a router of its own, outside the gated layout: the layout's
  // confinement would turn the role away before the screen's own check ran.
  it.each<[string, string]>([
    ['the register', '/contracts'],
    ['a contract', `/contracts/${ID.agreementPartner}`],
  ])('renders nothing of %s for a role without the capability', async (_, path) => {
    const mounted = (role: AppRoleName) => {
      const client = createDemoClient();
      client.demo.setActingRole(role);
      return mountScreen(path, client);
    };
    const owner = mounted('owner');
    await waitFor(() => expect(owner.roleSeen()).toBe('owner'));
    await waitFor(() => expect(owner.screen.textContent).not.toBe(''));
    owner.unmount();

    const dev = mounted('dev');
    await waitFor(() => expect(dev.roleSeen()).toBe('dev'));
    expect(dev.screen.innerHTML).toBe('');
  });
});
