import { beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import type { BriefAmendmentRow, ChangeOrderRow } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { ChangeOrdersPanel } from './ChangeOrdersPanel';
import { ChangeOrdersSection } from './ChangeOrdersSection';

beforeEach(() => resetDemoStore());

const quoted = (over: Partial<ChangeOrderRow>): ChangeOrderRow => ({
  ...demoState().changeOrders.find((o) => o.id === ID.changeOrderAccepted)!,
  id: 'dem00000-0000-4000-8000-00000000c0c0',
  title: 'Allergen icons',
  quoted_amount: 600,
  monthly_delta: null,
  status: 'quoted',
  accepted_at: null,
  accepted_note: null,
  accepted_by: null,
  created_at: '2026-08-30T10:00:00.000Z',
  ...over,
});

function renderSection() {
  const client = createDemoClient();
  render(
    <ChangeOrdersSection
      clientId={ID.clientDelivery}
      clientName="Kettle & Crumb"
      clientContact="tamar@kettle-and-crumb.example"
      currency="ILS"
      projects={[]}
      payments={demoState().payments.filter((p) => p.client_id === ID.clientDelivery)}
    />,
    { wrapper: dataProviders(client) },
  );
}

describe('the change-order section', () => {
  it('accepts a small order on a note and raises exactly one planned ledger row, due that day', async () => {
    demoState().changeOrders.push(quoted({}));
    renderSection();
    const row = (await screen.findByText('Allergen icons')).closest('tr') as HTMLElement;
    fireEvent.click(within(row).getByRole('button', { name: 'Record acceptance…' }));
    const dialog = screen.getByRole('dialog', { name: 'Record acceptance' });
    fireEvent.change(within(dialog).getByLabelText(/What was said/), { target: { value: 'Tamar said yes by email on 1 Sep 2026.' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Record it' }));
    await waitFor(() => expect(demoState().changeOrders.find((o) => o.title === 'Allergen icons')?.status).toBe('accepted'));
    const accepted = demoState().changeOrders.find((o) => o.title === 'Allergen icons')!;
    await waitFor(() => expect(demoState().payments.filter((p) => p.change_order_id === accepted.id)).toHaveLength(1));
    expect(demoState().payments.find((p) => p.change_order_id === accepted.id)).toMatchObject({
      kind: 'change_order',
      status: 'planned',
      amount: 600,
      description: 'Allergen icons',
      due_date: accepted.accepted_at!.slice(0, 10),
    });
  });

  it('disables the recorded door where a signature is required, with the reason', async () => {
    demoState().changeOrders.push(quoted({ quoted_amount: 4000 }));
    renderSection();
    const row = (await screen.findByText('Allergen icons')).closest('tr') as HTMLElement;
    const record = within(row).getByRole('button', { name: 'Record acceptance…' }) as HTMLButtonElement;
    expect(record.disabled).toBe(true);
    expect(record.getAttribute('title')).toBeNull();
    expect(record.parentElement?.getAttribute('title')).toBe('This is at or above the 1500 ₪ threshold, so it is signed rather than recorded.');
    expect(within(row).getByRole('button', { name: 'Send for signature' })).toBeTruthy();
  });

  it('says a failed verb in a danger toast titled by the verb', async () => {
    demoState().changeOrders.push(quoted({}));
    const client = createDemoClient();
    client.demo.setActingRole('dev');
    render(
      <ChangeOrdersSection clientId={ID.clientDelivery} clientName="K" clientContact="x" currency="ILS" projects={[]} payments={[]} />,
      { wrapper: dataProviders(client) },
    );
    const row = (await screen.findByText('Allergen icons')).closest('tr') as HTMLElement;
    fireEvent.click(within(row).getByRole('button', { name: 'Decline' }));
    expect(await screen.findByText('That change order did not move')).toBeTruthy();
    expect(screen.getByText(/^A dev may not decline a change order/)).toBeTruthy();
  });
});

describe('the amendment picker of an unamended order', () => {
  const amendment = (to_version: string): BriefAmendmentRow => ({
    id: `amendment-${to_version}`,
    project_id: ID.projectPlanning,
    brief_id: ID.briefPlanning,
    from_version: '1.0',
    to_version,
    bump: 'minor',
    changes: [],
    reason: 'Gift cards added',
    impact: 'none',
    cm_initials: 'CM',
    created_by: null,
    created_at: '2026-08-21T09:00:00.000Z',
  });

  // A stored version prints as the briefs screens print it: its numbers, or
  // the text as stored when it does not read as a version.
  it('names each amendment by its version as the briefs screens print it', () => {
    const order = demoState().changeOrders.find((o) => o.id === ID.changeOrderAccepted)!;
    render(
      <ChangeOrdersPanel
        rows={[
          {
            order,
            signature: { required: false, reason: null, ils: order.quoted_amount },
            agreementStatus: null,
            amendments: [amendment('1.01'), amendment('abc')],
            invoiced: false,
          },
        ]}
        onAttachAmendment={() => {}}
      />,
    );
    const options = [...screen.getByRole('combobox', { name: 'Brief amendment' }).querySelectorAll('option')].map((o) => o.textContent);
    expect(options).toEqual(['Link an amendment…', 'v1.1 — Gift cards added', 'abc — Gift cards added']);
  });
});
