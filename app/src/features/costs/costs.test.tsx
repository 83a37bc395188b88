import { beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import * as data from '@/lib/data';
import type { CostRow, ExchangeRateRow } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { CostsRoute } from './CostsRoute';
import { computeBurn, groupCostsByCategory, performFxRefresh, staleRefreshableCurrencies, unconvertibleCurrencies } from './model';

beforeEach(() => {
  resetDemoStore();
  vi.restoreAllMocks();
});

const cost = (over: Partial<CostRow>): CostRow => ({
  id: over.name ?? 'c',
  name: 'c',
  amount: 100,
  currency: 'ILS',
  billing_cycle: 'monthly',
  category: null,
  status: 'active',
  vendor_url: null,
  notes: null,
  created_by: null,
  created_at: '2026-01-01T00:00:00Z',
  updated_at: '2026-01-01T00:00:00Z',
  ...over,
});

describe('burn', () => {
  const map = data.buildRateMap([{ currency: 'USD', ils_rate: 3.7 }]);
  it.each<[string, Partial<CostRow>[], { monthly: number; annual: number; active: number; pending: number; unconvertible: number }]>([
    ['an annual 1,200 USD at 3.7', [{ amount: 1200, currency: 'USD', billing_cycle: 'annual' }], { monthly: 0, annual: 4440, active: 1, pending: 0, unconvertible: 0 }],
    ['a monthly 100 ₪', [{}], { monthly: 100, annual: 1200, active: 1, pending: 0, unconvertible: 0 }],
    ['a pending cost', [{ status: 'pending', amount: null }], { monthly: 0, annual: 0, active: 0, pending: 1, unconvertible: 0 }],
    ['a one-time active cost', [{ billing_cycle: 'one_time' }], { monthly: 0, annual: 0, active: 1, pending: 0, unconvertible: 0 }],
    ['a cancelled cost', [{ status: 'cancelled' }], { monthly: 0, annual: 0, active: 0, pending: 0, unconvertible: 0 }],
    ['GBP without a rate', [{ currency: 'GBP', name: 'a' }, { currency: 'EUR', name: 'b' }, { currency: 'GBP', name: 'c' }], { monthly: 0, annual: 0, active: 3, pending: 0, unconvertible: 3 }],
  ])('%s', (_name, rows, expected) => {
    const burn = computeBurn(rows.map(cost), map);
    expect({
      monthly: Math.round(burn.monthlyIls),
      annual: Math.round(burn.annualizedIls),
      active: burn.activeCount,
      pending: burn.pending.length,
      unconvertible: burn.unconvertible.length,
    }).toEqual(expected);
  });

  it('names unconverted currencies in first-seen order and puts the uncategorised last', () => {
    const burn = computeBurn([cost({ currency: 'GBP' }), cost({ currency: 'EUR' }), cost({ currency: 'GBP' })], map);
    expect(unconvertibleCurrencies(burn)).toEqual(['GBP', 'EUR']);
    const groups = groupCostsByCategory([cost({ name: 'z', category: 'AI' }), cost({ name: 'y', category: '' }), cost({ name: 'b', category: 'AI' }), cost({ name: 'x', category: 'Admin' })]);
    expect(groups.map((g) => [g.category, g.costs.map((c) => c.name)])).toEqual([
      ['Admin', ['x']],
      ['AI', ['b', 'z']],
      [null, ['y']],
    ]);
  });
});

describe('staleness', () => {
  const now = new Date('2026-09-10T12:00:00Z');
  const at = (hours: number) => new Date(now.getTime() - hours * 3_600_000).toISOString();
  const rows = (usd: Partial<ExchangeRateRow>): ExchangeRateRow[] => [
    { currency: 'USD', ils_rate: 3.7, updated_by: null, updated_at: at(1), ...usd },
    { currency: 'EUR', ils_rate: 4, updated_by: null, updated_at: at(1) },
    { currency: 'GBP', ils_rate: 4.7, updated_by: null, updated_at: at(1) },
  ];
  it.each<[string, Partial<ExchangeRateRow>, string[]]>([
    ['19 hours', { updated_at: at(19) }, []],
    ['20 hours', { updated_at: at(20) }, ['USD']],
    ['unset', { ils_rate: 0 }, ['USD']],
    ['unreadable', { updated_at: 'soon' }, ['USD']],
  ])('a rate set %s ago', (_name, usd, stale) => expect(staleRefreshableCurrencies(rows(usd), now)).toEqual(stale));

  it('counts a missing row as stale', () => {
    expect(staleRefreshableCurrencies(rows({}).slice(0, 2), now)).toEqual(['GBP']);
  });
});

describe('the refresh', () => {
  it('writes one rate after another and carries on past a failed write', async () => {
    const client = createDemoClient();
    const order: string[] = [];
    const real = data.setExchangeRate;
    vi.spyOn(data, 'setExchangeRate').mockImplementation(async (c, currency, rate) => {
      order.push(`start ${currency}`);
      if (currency === 'EUR') throw new Error('EUR row is locked.');
      const row = await real(c, currency, rate);
      order.push(`end ${currency}`);
      return row;
    });
    const outcome = await performFxRefresh(client, new Date('2026-09-01T10:00:00Z'));
    expect(order).toEqual(['start USD', 'end USD', 'start EUR', 'start GBP', 'end GBP']);
    expect(outcome).toEqual({ ok: true, savedCurrencies: ['USD', 'GBP'], source: 'demo', asOf: '2026-09-01', error: null });
    expect(demoState().exchangeRates.find((r) => r.currency === 'GBP')?.ils_rate).toBe(4.76);
  });

  it('reports the last write’s failure when nothing was saved', async () => {
    const client = createDemoClient();
    client.demo.setActingRole('cm');
    const outcome = await performFxRefresh(client);
    expect(outcome.ok).toBe(false);
    expect(outcome.error).toMatch(/^A cm may not set an exchange rate/);
  });
});

const rateAudits = () => demoState().auditLog.filter((a) => a.table_name === 'exchange_rates').length;

describe('the Costs screen', () => {
  it('refreshes stale rates on an owner’s visit, once, and toasts them', async () => {
    const client = createDemoClient();
    const before = rateAudits();
    render(<CostsRoute />, { wrapper: dataProviders(client) });
    expect(await screen.findByText('Rates refreshed')).toBeTruthy();
    expect(screen.getByText(/^USD, EUR, GBP — as of \d{1,2} [A-Z][a-z]{2} \d{4}\.$/)).toBeTruthy();
    await waitFor(() => expect(within(screen.getByTestId('rate-GBP')).getByText('Refreshed today · demo data')).toBeTruthy());
    // USD and EUR come back at the seeded values, an update with nothing changed; only GBP is audited.
    expect(rateAudits() - before).toBe(1);
  });

  it('a rate saved by hand says it was set by hand, while the fetched ones keep their source', async () => {
    const client = createDemoClient();
    render(<CostsRoute />, { wrapper: dataProviders(client) });
    const gbp = () => screen.getByTestId('rate-GBP');
    await waitFor(() => expect(within(gbp()).getByText('Refreshed today · demo data')).toBeTruthy());
    const field = within(gbp()).getByLabelText('GBP rate');
    await userEvent.clear(field);
    await userEvent.type(field, '4.9');
    await userEvent.click(within(gbp()).getByRole('button', { name: 'Save' }));
    expect(await screen.findByText('GBP rate set')).toBeTruthy();
    await waitFor(() => expect(within(gbp()).getByText('1 GBP = ₪4.90')).toBeTruthy());
    expect(within(gbp()).getByText('Set today')).toBeTruthy();
    expect(within(gbp()).queryByText(/^Refreshed/)).toBeNull();
    expect(within(screen.getByTestId('rate-USD')).getByText('Refreshed today · demo data')).toBeTruthy();
  });

  it('never refreshes for a Client Manager, and shows the owner-only controls disabled', async () => {
    const client = createDemoClient();
    client.demo.setActingRole('cm');
    const before = rateAudits();
    render(<CostsRoute />, { wrapper: dataProviders(client) });
    const add = await screen.findByRole('button', { name: 'Add cost' });
    expect((add as HTMLButtonElement).disabled).toBe(true);
    expect(add.parentElement?.getAttribute('title')).toMatch(/owner/i);
    expect((screen.getByRole('button', { name: 'Refresh rates' }) as HTMLButtonElement).disabled).toBe(true);
    await new Promise((r) => setTimeout(r, 50));
    expect(screen.queryByText('Rates refreshed')).toBeNull();
    expect(rateAudits()).toBe(before);
  });

  it('adds a cost through the dialog', async () => {
    const client = createDemoClient();
    render(<CostsRoute />, { wrapper: dataProviders(client) });
    await userEvent.click(await screen.findByRole('button', { name: 'Add cost' }));
    const dialog = screen.getByRole('dialog');
    // Opens with the keyboard in its first field.
    expect(document.activeElement).toBe(within(dialog).getByLabelText(/Name/));
    await userEvent.type(within(dialog).getByLabelText(/Name/), 'Fonts');
    await userEvent.type(within(dialog).getByLabelText('Amount'), '-3');
    expect(within(dialog).getByText('The amount cannot be negative.')).toBeTruthy();
    await userEvent.clear(within(dialog).getByLabelText('Amount'));
    await userEvent.type(within(dialog).getByLabelText('Amount'), '30');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Add cost' }));
    expect(await screen.findByText('Cost added')).toBeTruthy();
    expect(demoState().costs.some((c) => c.name === 'Fonts' && c.amount === 30)).toBe(true);
  });
});
