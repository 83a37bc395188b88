import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { currentPeriod } from '@/lib/data';
import type { AppRoleName, ClientRow, CostRow, ExchangeRateRow, PaymentRow } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { fakeClient, sessionFor } from '@/test/fakeClient';
import { mountApp } from '@/test/mountApp';
import { InsightsRoute } from './InsightsRoute';

const client = (id: string, name: string, stage: ClientRow['stage'], over: Partial<ClientRow> = {}) =>
  ({ id, business_name: name, stage, currency: 'ILS', monthly_retainer: null, launched_date: null, updated_at: '2026-01-01T00:00:00Z', ...over }) as ClientRow;

const paid = (id: string, clientId: string, over: Partial<PaymentRow>) =>
  ({ id, client_id: clientId, kind: 'setup', amount: 1000, currency: 'ILS', status: 'paid', period_month: null, paid_at: new Date().toISOString(), ...over }) as PaymentRow;

const CLIENTS = [
  client('c-fig', 'Fig & Vine', 'launched', { monthly_retainer: 2000, launched_date: '2025-01-10' }),
  client('c-ash', 'Ash Lane', 'in_delivery'),
  client('c-lead1', 'Lead One', 'lead'),
  client('c-lead2', 'Lead Two', 'lead'),
];
const PAYMENTS = [
  paid('p1', 'c-fig', { kind: 'retainer', amount: 2000, period_month: currentPeriod(new Date()) }),
  paid('p2', 'c-ash', { amount: 9000 }),
];
const COSTS = [{ id: 'k1', name: 'Hosting', amount: 300, currency: 'ILS', billing_cycle: 'monthly', status: 'active' } as CostRow];

function studio(role: AppRoleName, rows: { clients?: ClientRow[]; payments?: PaymentRow[]; costs?: CostRow[]; rates?: ExchangeRateRow[] } = {}) {
  const db = {
    listClients: vi.fn(async () => rows.clients ?? CLIENTS),
    listPayments: vi.fn(async () => rows.payments ?? PAYMENTS),
    listCosts: vi.fn(async () => rows.costs ?? COSTS),
    listExchangeRates: vi.fn(async () => rows.rates ?? []),
  };
  return { ...fakeClient({ session: sessionFor(role), db }), db };
}

const panel = (title: string) => screen.getByRole('heading', { name: title }).closest('section') as HTMLElement;

describe('the insights screen', () => {
  it('draws every panel over twelve months, and a three-month window re-derives without reading again', async () => {
    const fake = studio('cm');
    mountApp('/insights', fake.client);
    await screen.findByRole('heading', { name: 'Revenue by month' });
    expect(within(panel('Revenue by month')).getByText('Last 12 mo')).toBeTruthy();
    expect(within(panel('Funnel')).getByText('2 leads')).toBeTruthy();
    const revenueBars = () => within(panel('Revenue by month')).getAllByRole('button');
    expect(revenueBars()).toHaveLength(12);

    await userEvent.click(screen.getByRole('radio', { name: '3 months' }));
    expect(within(panel('Revenue by month')).getByText('Last 3 mo')).toBeTruthy();
    expect(within(panel('Burn vs revenue')).getByText('Last 3 mo')).toBeTruthy();
    expect(revenueBars()).toHaveLength(3);
    for (const read of Object.values(fake.db)) expect(read).toHaveBeenCalledTimes(1);

    const thisMonth = revenueBars()[2]!;
    expect(thisMonth.getAttribute('aria-label')).toMatch(/: Setup ₪9,000, Retainer ₪2,000, Total ₪11,000$/);
    act(() => fireEvent.focus(thisMonth));
    expect(screen.getByRole('tooltip').textContent).toMatch(/ · Setup ₪9,000 · Retainer ₪2,000 · Total ₪11,000$/);
    const burnTable = within(panel('Burn vs revenue')).getByRole('table', { name: 'Burn vs revenue' });
    expect(within(burnTable).getAllByRole('row').at(-1)!.textContent).toMatch(/₪11,000₪300$/);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('ranks the paying clients with links, sortable by name and by total', async () => {
    mountApp('/insights', studio('owner').client);
    const table = await screen.findByRole('table', { name: 'Top clients' });
    const names = () => within(table).getAllByRole('link').map((a) => a.textContent);
    expect(names()).toEqual(['Ash Lane', 'Fig & Vine']);
    expect(within(table).getByRole('link', { name: 'Fig & Vine' }).getAttribute('href')).toContain('/clients/c-fig');
    await userEvent.click(within(table).getByRole('button', { name: /Client/ }));
    expect(names()).toEqual(['Ash Lane', 'Fig & Vine']);
    await userEvent.click(within(table).getByRole('button', { name: /Client/ }));
    expect(names()).toEqual(['Fig & Vine', 'Ash Lane']);
  });

  it('says when money was left out for want of a rate', async () => {
    mountApp('/insights', studio('owner', { payments: [...PAYMENTS, paid('p3', 'c-ash', { currency: 'GBP', amount: 50 })] }).client);
    expect((await screen.findByRole('status')).textContent).toMatch(/left out of these totals rather than counted as zero/);
  });

  it.each<[string, Parameters<typeof studio>[1], string | null]>([
    ['nothing at all', { clients: [], payments: [], costs: [] }, 'Nothing to derive yet'],
    ['only a lead, nobody paying', { clients: [client('c1', 'Lead', 'lead')], payments: [], costs: [] }, 'No paying clients yet'],
  ])('with %s it says so', async (_name, rows, text) => {
    mountApp('/insights', studio('owner', rows).client);
    expect(await screen.findByText(text!)).toBeTruthy();
  });

  it('renders and reads nothing for a role without the capability', async () => {
    const fake = studio('dev');
    const { container } = render(<InsightsRoute />, { wrapper: dataProviders(fake.client) });
    await waitFor(() => expect(fake.auth.getSession).toHaveBeenCalled());
    await new Promise((r) => setTimeout(r, 50));
    expect(container.textContent).toBe('');
    for (const read of Object.values(fake.db)) expect(read).not.toHaveBeenCalled();
  });
});
