// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { buildRateMap } from '@/lib/data';
import type { ClientRow, CostRow, PaymentRow } from '@/lib/supabase';
import {
  buildBurnVsRevenue,
  buildFunnel,
  buildInsights,
  buildMrrSeries,
  buildRevenueSeries,
  buildTopClients,
  clampWindowMonths,
  hasExcludedMoney,
  insightsAreEmpty,
  windowPeriods,
} from './derive';

const NOW = new Date('2026-10-15T10:00:00Z');
const RATES = buildRateMap([
  { currency: 'USD', ils_rate: 3.5 },
  { currency: 'EUR', ils_rate: 0 },
]);

const client = (over: Partial<ClientRow> & { id: string }): ClientRow =>
  ({
    business_name: over.id,
    stage: 'signed',
    currency: 'ILS',
    monthly_retainer: null,
    retainer_due_day: null,
    launched_date: null,
    created_at: '2026-01-01T00:00:00Z',
    updated_at: '2026-01-01T00:00:00Z',
    ...over,
  }) as ClientRow;

let seq = 0;
const pay = (over: Partial<PaymentRow>): PaymentRow =>
  ({
    id: `p${(seq += 1)}`,
    client_id: 'a',
    project_id: null,
    change_order_id: null,
    kind: 'setup',
    sequence: null,
    period_month: null,
    description: null,
    amount: 1000,
    currency: 'ILS',
    status: 'paid',
    due_date: null,
    invoice_ref: null,
    invoiced_at: null,
    paid_at: '2026-10-05T09:00:00Z',
    created_by: null,
    created_at: '2026-01-01T00:00:00Z',
    updated_at: '2026-01-01T00:00:00Z',
    ...over,
  }) as PaymentRow;

const cost = (over: Partial<CostRow>): CostRow =>
  ({ id: 'k', name: 'k', amount: 400, currency: 'ILS', billing_cycle: 'monthly', category: null, status: 'active', ...over }) as CostRow;

/** The month of a revenue series a row landed in, with its split. */
function landed(payments: PaymentRow[], clients: ClientRow[] = [client({ id: 'a' })]) {
  return buildRevenueSeries(clients, payments, RATES, NOW, 12)
    .filter((m) => m.totalIls !== 0 || m.excludedIls !== 0)
    .map((m) => [m.period, m.setupIls, m.retainerIls, m.totalIls, m.excludedIls]);
}

describe('the window', () => {
  it.each<[number, number]>([
    [0, 1],
    [-4, 1],
    [3, 3],
    [12, 12],
    [60, 60],
    [100, 60],
    [Number.NaN, 12],
  ])('%s months is clamped to %i', (asked, months) => {
    expect(clampWindowMonths(asked)).toBe(months);
    expect(buildInsights({ clients: [], payments: [], costs: [], rates: RATES, now: NOW, windowMonths: asked }).windowMonths).toBe(months);
  });

  it('runs over the last studio periods, oldest first, one point per period', () => {
    expect(windowPeriods(NOW, 3)).toEqual(['2026-08-01', '2026-09-01', '2026-10-01']);
    const revenue = buildRevenueSeries([], [], RATES, NOW, 100);
    expect(revenue).toHaveLength(60);
    expect(revenue[59]).toMatchObject({ period: '2026-10-01', label: 'Oct 2026', totalIls: 0, excludedIls: 0 });
  });
});

describe('revenue by month', () => {
  it.each<[string, PaymentRow[], (string | number)[][]]>([
    ['a January retainer paid on 3 February counts in January', [pay({ kind: 'retainer', period_month: '2026-01-01', paid_at: '2026-02-03T10:00:00Z', amount: 2500 })], [['2026-01-01', 0, 2500, 2500, 0]]],
    ['a setup paid at 01:00 studio time on 1 October counts in October though UTC says September', [pay({ paid_at: '2026-09-30T22:00:00Z' })], [['2026-10-01', 1000, 0, 1000, 0]]],
    ['change orders and other rows join setup', [pay({ kind: 'change_order', amount: 300 }), pay({ kind: 'other', amount: 200 })], [['2026-10-01', 500, 0, 500, 0]]],
    ['a dollar row is converted', [pay({ currency: 'USD', amount: 100 })], [['2026-10-01', 350, 0, 350, 0]]],
    ['a currency without a rate is excluded, never counted', [pay({ currency: 'GBP', amount: 900 }), pay({ amount: 100 })], [['2026-10-01', 100, 0, 100, 900]]],
    ['a rate of 0 counts as no rate', [pay({ kind: 'retainer', period_month: '2026-10-01', currency: 'EUR', amount: 40 })], [['2026-10-01', 0, 0, 0, 40]]],
    ['planned, invoiced and written-off rows are not revenue', [pay({ status: 'planned' }), pay({ status: 'invoiced' }), pay({ status: 'written_off' })], []],
    ['a retainer without its month is skipped, whatever its paid date', [pay({ kind: 'retainer', period_month: null })], []],
    ['a setup row without a paid date is skipped', [pay({ paid_at: null })], []],
    ['a row before the window is skipped', [pay({ paid_at: '2025-10-20T10:00:00Z' })], []],
  ])('%s', (_name, payments, want) => {
    expect(landed(payments)).toEqual(want);
  });

  it('falls back to the client’s currency when a row has none', () => {
    const row = { ...pay({ amount: 10 }), currency: null } as unknown as PaymentRow;
    expect(landed([row], [client({ id: 'a', currency: 'USD' })])).toEqual([['2026-10-01', 35, 0, 35, 0]]);
  });
});

describe('contracted MRR', () => {
  const clients = [
    client({ id: 'since-aug', stage: 'launched', monthly_retainer: 1000, launched_date: '2026-08-20' }),
    client({ id: 'dollars', stage: 'launched', monthly_retainer: 100, currency: 'USD', launched_date: '2026-10-02' }),
    client({ id: 'pounds', stage: 'launched', monthly_retainer: 70, currency: 'GBP', launched_date: '2026-09-01' }),
    client({ id: 'no-date', stage: 'launched', monthly_retainer: 5000, launched_date: null }),
    client({ id: 'no-retainer', stage: 'launched', monthly_retainer: 0, launched_date: '2026-01-01' }),
    client({ id: 'lost', stage: 'lost', monthly_retainer: 800, launched_date: '2026-01-01' }),
    client({ id: 'signed', stage: 'signed', monthly_retainer: 900, launched_date: '2026-01-01' }),
  ];

  it('counts each launched retainer from its launch month, converting or excluding it', () => {
    expect(buildMrrSeries(clients, RATES, NOW, 4).map((m) => [m.label, m.mrrIls, m.excludedIls])).toEqual([
      ['Jul 2026', 0, 0],
      ['Aug 2026', 1000, 0],
      ['Sep 2026', 1000, 70],
      ['Oct 2026', 1350, 70],
    ]);
  });
});

describe('the funnel', () => {
  it('counts the open stages in order, lost left out, as shares of the leads', () => {
    const stages = ['lead', 'lead', 'lead', 'lead', 'in_talks', 'in_talks', 'signed', 'launched', 'lost', 'lost'] as const;
    const funnel = buildFunnel(stages.map((stage, i) => client({ id: `c${i}`, stage })));
    expect(funnel.map((s) => [s.stage, s.label, s.count, s.pctOfFirst])).toEqual([
      ['lead', 'Lead', 4, 100],
      ['in_talks', 'In talks', 2, 50],
      ['signed', 'Signed', 1, 25],
      ['in_delivery', 'In delivery', 0, 0],
      ['launched', 'Launched', 1, 25],
    ]);
  });

  it('has no share at all without leads', () => {
    expect(buildFunnel([client({ id: 'x', stage: 'signed' })]).map((s) => s.pctOfFirst)).toEqual([null, null, null, null, null]);
  });
});

describe('burn against revenue', () => {
  it('sets today’s monthly burn beside every month’s revenue', () => {
    const costs = [cost({ amount: 400 }), cost({ id: 'u', amount: 10, currency: 'USD' }), cost({ id: 'g', amount: 99, currency: 'GBP' })];
    const points = buildBurnVsRevenue([client({ id: 'a' })], costs, [pay({ amount: 2000 })], RATES, NOW, 3);
    expect(points.map((p) => [p.label, p.revenueIls, p.burnIls])).toEqual([
      ['Aug 2026', 0, 435],
      ['Sep 2026', 0, 435],
      ['Oct 2026', 2000, 435],
    ]);
  });
});

describe('top clients', () => {
  it('ranks engaged clients by everything paid, converted, largest first, at most eight', () => {
    const clients = [
      client({ id: 'lead', stage: 'lead' }),
      client({ id: 'small', stage: 'launched' }),
      client({ id: 'big', stage: 'in_delivery' }),
      client({ id: 'gbp-only', stage: 'signed' }),
      client({ id: 'unpaid', stage: 'signed' }),
    ];
    const payments = [
      pay({ client_id: 'lead', amount: 99999 }),
      pay({ client_id: 'small', amount: 100 }),
      pay({ client_id: 'small', kind: 'retainer', period_month: '2024-01-01', amount: 50 }),
      pay({ client_id: 'big', amount: 100, currency: 'USD' }),
      pay({ client_id: 'big', amount: 1, currency: 'GBP' }),
      pay({ client_id: 'gbp-only', amount: 5000, currency: 'GBP' }),
      pay({ client_id: 'unpaid', amount: 5000, status: 'invoiced' }),
    ];
    expect(buildTopClients(clients, payments, RATES).map((c) => [c.name, c.totalIls])).toEqual([
      ['big', 350],
      ['small', 150],
    ]);
    const many = Array.from({ length: 10 }, (_, i) => client({ id: `m${i}` }));
    const top = buildTopClients(many, many.map((c, i) => pay({ client_id: c.id, amount: 100 + i })), RATES);
    expect(top.map((c) => c.id)).toEqual(['m9', 'm8', 'm7', 'm6', 'm5', 'm4', 'm3', 'm2']);
  });
});

describe('the whole screen’s figures', () => {
  it.each<[string, ClientRow[], PaymentRow[], boolean]>([
    ['no clients and no ledger', [], [], true],
    ['only lost clients', [client({ id: 'x', stage: 'lost' })], [], true],
    ['a lead', [client({ id: 'x', stage: 'lead' })], [], false],
    ['money outside the funnel’s open stages', [client({ id: 'a', stage: 'lost' })], [pay({})], false],
  ])('%s: empty is %s', (_name, clients, payments, empty) => {
    expect(insightsAreEmpty(buildInsights({ clients, payments, costs: [], rates: RATES, now: NOW, windowMonths: 12 }))).toBe(empty);
  });

  it('reports money left out for want of a rate', () => {
    const withGbp = buildInsights({ clients: [client({ id: 'a' })], payments: [pay({ currency: 'GBP' })], costs: [], rates: RATES, now: NOW, windowMonths: 3 });
    expect(hasExcludedMoney(withGbp)).toBe(true);
    const clean = buildInsights({ clients: [client({ id: 'a' })], payments: [pay({})], costs: [], rates: RATES, now: NOW, windowMonths: 3 });
    expect(hasExcludedMoney(clean)).toBe(false);
  });
});
