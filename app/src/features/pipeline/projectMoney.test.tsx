import { beforeEach, describe, expect, it } from 'vitest';
import { QueryClient } from '@tanstack/react-query';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { dataKeys } from '@/lib/data';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { formatMoney } from '@/lib/money';
import { releasePlanningBuild } from '@/test/demoRelease';
import { mountApp } from '@/test/mountApp';
import { BUILD_LEDGER_EMPTY_TEXT, CHANGE_ORDERS_EMPTY_TEXT } from './ProjectCommercialTab';

const openCommercial = async () => fireEvent.click(await screen.findByRole('tab', { name: 'Commercial' }));
const moneyPanel = async () =>
  (await screen.findByRole('heading', { name: 'Money · this build' })).closest('section') as HTMLElement;

beforeEach(() => resetDemoStore());

// The project screen's slots this build fills: the header's Client control
// and the Commercial tab's change orders and ledger.
describe('the project screen’s money', () => {
  it('shows this build’s change orders and ledger on the Commercial tab', async () => {
    mountApp(`/projects/${ID.projectReview}`, createDemoClient());
    fireEvent.click(await screen.findByRole('tab', { name: 'Commercial' }));
    const orders = await screen.findByRole('heading', { name: 'Change orders · this build' });
    expect(orders).toBeTruthy();
    expect(await screen.findByText('Online table booking')).toBeTruthy();
    const money = await screen.findByRole('heading', { name: 'Money · this build' });
    const panel = money.closest('section') as HTMLElement;
    await waitFor(() => expect(within(panel).getByText('Launch')).toBeTruthy());
  });

  it('dates this build’s triggered instalment on its ledger as the Billing queue does', async () => {
    // The planning build reached Release forty days ago: its planned launch instalment is owed from then.
    releasePlanningBuild('b8a1c2d3-0000-4000-8000-000000000041', 40);
    mountApp(`/projects/${ID.projectPlanning}`, createDemoClient());
    fireEvent.click(await screen.findByRole('tab', { name: 'Commercial' }));
    const money = await screen.findByRole('heading', { name: 'Money · this build' });
    const panel = money.closest('section') as HTMLElement;
    const launch = await waitFor(() => within(panel).getByText('Launch').closest('tr') as HTMLElement);
    expect(within(launch).getByText('Termination terms (+30d)')).toBeTruthy();
  });

  it('links the build to another client row from the header', async () => {
    mountApp(`/projects/${ID.projectReview}`, createDemoClient());
    const picker = (await screen.findByLabelText('Client', { selector: 'select' })) as HTMLSelectElement;
    await waitFor(() => expect(picker.value).toBe(ID.clientRetainer));
    fireEvent.change(picker, { target: { value: '' } });
    await waitFor(() => expect(demoState().projects.find((p) => p.id === ID.projectReview)?.client_id).toBeNull());
  });

  it('offers no Commercial tab and no Client control to a developer', async () => {
    const client = createDemoClient();
    client.demo.setActingRole('dev');
    mountApp(`/projects/${ID.projectReview}`, client);
    await screen.findByRole('tab', { name: 'Overview' });
    expect(screen.queryByRole('tab', { name: 'Commercial' })).toBeNull();
    expect(screen.queryByLabelText('Client', { selector: 'select' })).toBeNull();
  });

  it('footnotes the deal beside the ledger, in the project’s currency', async () => {
    const rows = demoState().payments.filter((p) => p.project_id === ID.projectReview);
    const total = rows.reduce((sum, p) => sum + p.amount, 0);
    const paid = rows.filter((p) => p.status === 'paid').reduce((sum, p) => sum + p.amount, 0);
    expect(rows.length).toBeGreaterThan(0);
    mountApp(`/projects/${ID.projectReview}`, createDemoClient());
    await openCommercial();
    const panel = await moneyPanel();
    expect(await within(panel).findByText('Contracted on the deal ₪38,000 + ₪2,400/mo')).toBeTruthy();
    expect(within(panel).getByText(`On the ledger ${formatMoney(total, 'ILS')}, collected ${formatMoney(paid, 'ILS')}`)).toBeTruthy();
  });

  it('mounts this build’s change orders without a client row, and speaks the build’s own empty texts', async () => {
    const state = demoState();
    state.payments = state.payments.filter((p) => p.project_id !== ID.projectRelease);
    state.changeOrders = state.changeOrders.filter((o) => o.project_id !== ID.projectRelease);
    expect(state.projects.find((p) => p.id === ID.projectRelease)?.client_id ?? null).toBeNull();
    mountApp(`/projects/${ID.projectRelease}`, createDemoClient());
    await openCommercial();
    const orders = (await screen.findByRole('heading', { name: 'Change orders · this build' })).closest(
      'section',
    ) as HTMLElement;
    expect(await within(orders).findByText(CHANGE_ORDERS_EMPTY_TEXT)).toBeTruthy();
    const panel = await moneyPanel();
    expect(within(panel).getByText(BUILD_LEDGER_EMPTY_TEXT)).toBeTruthy();
    expect(within(panel).getByText('Contracted on the deal ₪62,000 + ₪3,600/mo')).toBeTruthy();
    expect(within(panel).getByText('On the ledger ₪0, collected ₪0')).toBeTruthy();
  });

  it('reads the ledger for the role that keeps money whatever tab is open', async () => {
    const queryClient = new QueryClient();
    mountApp(`/projects/${ID.projectReview}`, createDemoClient(), queryClient);
    await screen.findByRole('tab', { name: 'Overview', selected: true });
    await waitFor(() => expect(queryClient.getQueryData(dataKeys.payments.list({ projectId: ID.projectReview }))).toBeDefined());
    expect(screen.queryByRole('heading', { name: 'Money · this build' })).toBeNull();
  });

  it('holds the Client picker while the register is still being read', async () => {
    const client = createDemoClient();
    const read = client.db.listClients.bind(client.db);
    let release: () => void = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    client.db.listClients = () => gate.then(read);
    mountApp(`/projects/${ID.projectReview}`, client);
    const picker = (await screen.findByLabelText('Client', { selector: 'select' })) as HTMLSelectElement;
    expect(picker.disabled).toBe(true);
    release();
    await waitFor(() => expect(picker.disabled).toBe(false));
    expect(picker.value).toBe(ID.clientRetainer);
  });

  it('says the client link did not save when the write fails', async () => {
    mountApp(`/projects/${ID.projectReview}`, createDemoClient());
    const picker = (await screen.findByLabelText('Client', { selector: 'select' })) as HTMLSelectElement;
    await waitFor(() => expect(picker.disabled).toBe(false));
    // The row goes away underneath the screen, so the write finds nothing to change.
    const state = demoState();
    state.projects = state.projects.filter((p) => p.id !== ID.projectReview);
    fireEvent.change(picker, { target: { value: '' } });
    expect(await screen.findByText('The client link did not save')).toBeTruthy();
  });

  it('offers a button back to the board from an address with no project', async () => {
    const { router } = mountApp('/projects/00000000-0000-4000-8000-00000000dead', createDemoClient());
    await screen.findByText('No project at that address');
    fireEvent.click(screen.getByRole('button', { name: 'Back to the board' }));
    await waitFor(() => expect(router.state.location.pathname).toBe('/pipeline'));
  });
});
