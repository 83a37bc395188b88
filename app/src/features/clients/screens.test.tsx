import { beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { currentPeriod, periodLabel } from '@/lib/data';
import { releasePlanningBuild } from '@/test/demoRelease';
import { mountApp } from '@/test/mountApp';

beforeEach(() => resetDemoStore());

const period = () => currentPeriod(new Date());

describe('the clients list', () => {
  it('opens on the Billing tab from the address and shows the queues', async () => {
    mountApp('/clients?focus=billing', createDemoClient());
    expect(await screen.findByRole('heading', { name: 'To invoice' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Billing' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('Collected')).toBeTruthy();
  });

  it('adds a client from New client and lands on its screen', async () => {
    const { router } = mountApp('/clients', createDemoClient());
    await userEvent.click((await screen.findAllByRole('button', { name: 'New client' }))[0]!);
    const dialog = screen.getByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText(/Business name/), { target: { value: 'Fig & Vine' } });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Add client' }));
    const created = await waitFor(() => {
      const row = demoState().clients.find((c) => c.business_name === 'Fig & Vine');
      expect(row).toBeTruthy();
      return row!;
    });
    await waitFor(() => expect(router.state.location.pathname).toBe(`/clients/${created.id}`));
  });

  it('keeps the refusal of an estimate typed as text at the top of the form while it stands, and drops it once the value is a number', async () => {
    mountApp('/clients', createDemoClient());
    await userEvent.click((await screen.findAllByRole('button', { name: 'New client' }))[0]!);
    const dialog = screen.getByRole('dialog');
    const estimate = within(dialog).getByLabelText('Estimated value');
    fireEvent.change(within(dialog).getByLabelText(/Business name/), { target: { value: 'Fig & Vine' } });
    fireEvent.change(estimate, { target: { value: 'ten' } });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Add client' }));
    const refusal = 'An estimated value has to be a number.';
    expect((await within(dialog).findByRole('alert')).textContent).toBe(refusal);
    // Still not a number, and a field that has nothing to do with it: the refusal stands.
    fireEvent.change(estimate, { target: { value: 'ten k' } });
    fireEvent.change(within(dialog).getByLabelText('Location'), { target: { value: 'Haifa' } });
    expect(within(dialog).getByRole('alert').textContent).toBe(refusal);
    fireEvent.change(estimate, { target: { value: '10000' } });
    expect(within(dialog).queryByRole('alert')).toBeNull();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Add client' }));
    await waitFor(() => expect(demoState().clients.find((c) => c.business_name === 'Fig & Vine')?.estimated_value).toBe(10000));
  });

  it('dates a triggered instalment on the Payments tab as the Billing queue does', async () => {
    // The planning build reached Release forty days ago, so its planned launch instalment is owed from then.
    releasePlanningBuild('b8a1c2d3-0000-4000-8000-000000000040', 40);
    mountApp('/clients?focus=payments', createDemoClient());
    const panel = (await screen.findByRole('table', { name: 'Payments' })) as HTMLElement;
    const launch = within(panel)
      .getAllByText('Launch')
      .map((cell) => cell.closest('tr') as HTMLElement)
      .find((tr) => within(tr).queryByText('Not invoiced') !== null)!;
    expect(within(launch).getByText(/^\+\d+d$/).textContent).toMatch(/^\+(39|40|41)d$/);
  });
});

describe('one client', () => {
  it('invoices and banks this month’s derived retainer, then unmarks it keeping the reference', async () => {
    mountApp(`/clients/${ID.clientRetainer}`, createDemoClient());
    const panel = await waitFor(() => {
      const money = document.getElementById('client-money');
      expect(money).toBeTruthy();
      return money!;
    });
    const label = `Retainer · ${period().slice(0, 7)}`;
    const row = () => within(panel).getByText(label).closest('tr') as HTMLElement;
    await userEvent.click(within(row()).getByRole('button', { name: 'Mark invoiced…' }));
    const dialog = screen.getByRole('dialog', { name: 'Mark invoiced' });
    expect(document.activeElement).toBe(within(dialog).getByLabelText('Invoice number'));
    fireEvent.change(within(dialog).getByLabelText('Invoice number'), { target: { value: ' INV-77 ' } });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Mark invoiced' }));
    await waitFor(() => expect(within(row()).getByText('Invoiced')).toBeTruthy());
    await userEvent.click(within(row()).getByRole('button', { name: 'Mark paid' }));
    await waitFor(() => expect(within(row()).getByText('Paid')).toBeTruthy());
    const stored = demoState().payments.filter((p) => p.client_id === ID.clientRetainer && p.period_month === period());
    expect(stored).toHaveLength(1);
    expect(stored[0]).toMatchObject({ status: 'paid', invoice_ref: 'INV-77' });

    const cell = await screen.findByRole('button', { name: `Olive Row Bistro · ${periodLabel(period())}: Paid` });
    await userEvent.click(cell);
    await waitFor(() => expect(demoState().payments.find((p) => p.id === stored[0]!.id)?.status).toBe('invoiced'));
    expect(demoState().payments.find((p) => p.id === stored[0]!.id)?.invoice_ref).toBe('INV-77');
  });

  it('marks an owed month from the grid and unmarks it again', async () => {
    mountApp(`/clients/${ID.clientRetainer}`, createDemoClient());
    const owed = await screen.findByRole('button', { name: new RegExp(`Olive Row Bistro · ${periodLabel(period())}: (Due|Overdue)`) });
    await userEvent.click(owed);
    const paid = await screen.findByRole('button', { name: `Olive Row Bistro · ${periodLabel(period())}: Paid` });
    expect(demoState().payments.some((p) => p.client_id === ID.clientRetainer && p.period_month === period() && p.status === 'paid')).toBe(true);
    await userEvent.click(paid);
    await screen.findByRole('button', { name: new RegExp(`Olive Row Bistro · ${periodLabel(period())}: (Due|Overdue)`) });
    expect(demoState().payments.some((p) => p.client_id === ID.clientRetainer && p.period_month === period())).toBe(false);
  });

  it('lets a Client Manager mark a month paid but not unmark it, which is the owner’s, saying so before any write', async () => {
    const client = createDemoClient();
    client.demo.setActingRole('cm');
    mountApp(`/clients/${ID.clientRetainer}`, client);
    const owed = await screen.findByRole('button', { name: new RegExp(`Olive Row Bistro · ${periodLabel(period())}: (Due|Overdue)`) });
    await userEvent.click(owed);
    const paid = (await screen.findByRole('button', { name: `Olive Row Bistro · ${periodLabel(period())}: Paid` })) as HTMLButtonElement;
    expect(paid.disabled).toBe(true);
    expect(paid.parentElement?.getAttribute('title')).toBe('Unmarking a paid month is the owner’s. You can read everything on this screen.');
    await userEvent.click(paid);
    expect(demoState().payments.some((p) => p.client_id === ID.clientRetainer && p.period_month === period() && p.status === 'paid')).toBe(true);
  });

  it('shows a Client Manager the write-off control disabled with the owner-only reason', async () => {
    const client = createDemoClient();
    client.demo.setActingRole('cm');
    mountApp(`/clients/${ID.clientDelivery}`, client);
    const writeOff = (await screen.findAllByRole('button', { name: 'Write off' }))[0] as HTMLButtonElement;
    expect(writeOff.disabled).toBe(true);
    expect(writeOff.parentElement?.getAttribute('title')).toMatch(/owner/i);
    expect(screen.queryByText('Delete this client…')).toBeNull();
  });
});
