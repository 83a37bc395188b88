import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { buildRateMap } from '@/lib/data';
import type { ChangeOrderRow, PaymentRow } from '@/lib/supabase';
import { homeMoney, withLeftOut, type HomeMoneyInput } from './money';
import { MoneyStrip } from './MoneyStrip';

const NOW = new Date('2026-09-15T10:00:00Z');
const RATES = buildRateMap([{ currency: 'USD', ils_rate: 4 }]);

type Pay = HomeMoneyInput['payments'][number];
const pay = (amount: number, currency: string, status: PaymentRow['status'], paid_at: string | null = null): Pay =>
  ({ amount, currency, status, paid_at }) as Pay;
const client = (monthly_retainer: number, currency: string, stage = 'launched') => ({
  id: `${currency}-${monthly_retainer}`,
  stage,
  monthly_retainer,
  retainer_due_day: 1,
  launched_date: '2026-01-01',
  currency,
});
const order = (monthly_delta: number | null, currency: string, status: ChangeOrderRow['status'] = 'accepted') =>
  ({ monthly_delta, currency, status }) as Pick<ChangeOrderRow, 'status' | 'monthly_delta' | 'currency'>;

const money = (over: Partial<HomeMoneyInput>) => homeMoney({ payments: [], clients: [], orders: [], rates: RATES, now: NOW, ...over });

describe('homeMoney', () => {
  it.each<[string, Pay[], number, number]>([
    ['paid this month, any kind', [pay(1000, 'ILS', 'paid', '2026-09-03T10:00:00Z')], 1000, 0],
    ['paid last month', [pay(1000, 'ILS', 'paid', '2026-08-20T10:00:00Z')], 0, 0],
    // 22:30 UTC on the 31st is already the 1st in the studio's calendar.
    ['paid on the studio’s 1st, still the 31st in UTC', [pay(700, 'ILS', 'paid', '2026-08-31T22:30:00Z')], 700, 0],
    ['dollars at the studio’s rate', [pay(100, 'USD', 'paid', '2026-09-02T10:00:00Z')], 400, 0],
    ['euros with no rate, left out and counted', [pay(100, 'EUR', 'paid', '2026-09-02T10:00:00Z'), pay(50, 'ILS', 'paid', '2026-09-02T10:00:00Z')], 50, 1],
  ])('collected: %s', (_name, payments, total, leftOut) => {
    const m = money({ payments });
    expect([m.collectedThisMonth, m.leftOut.collected]).toEqual([total, leftOut]);
  });

  it('counts planned and invoiced rows as outstanding, each in shekels, and leaves out what it cannot convert', () => {
    const m = money({
      payments: [pay(1000, 'ILS', 'planned'), pay(100, 'USD', 'invoiced'), pay(500, 'ILS', 'written_off'), pay(900, 'ILS', 'paid'), pay(10, 'GBP', 'planned')],
    });
    expect([m.outstanding, m.leftOut.outstanding]).toEqual([1400, 1]);
    expect(m.currency).toBe('ILS');
  });

  it('adds accepted change orders to the retainers of launched clients, converted, and keeps their part apart', () => {
    const m = money({
      clients: [client(2000, 'ILS'), client(100, 'USD'), client(900, 'ILS', 'in_delivery'), client(50, 'EUR')],
      orders: [order(250, 'ILS'), order(10, 'USD', 'delivered'), order(999, 'ILS', 'quoted'), order(null, 'ILS'), order(5, 'GBP')],
    });
    expect(m).toMatchObject({ mrr: 2000 + 400 + 250 + 40, mrrFromChangeOrders: 290, leftOut: { mrr: 2 } });
  });
});

describe('the money strip', () => {
  const figures = { collectedThisMonth: 2400, outstanding: 9200, mrr: 2650, mrrFromChangeOrders: 250, currency: 'ILS' as const };

  it('prints the three figures with their hints, the left-out amounts named in the hint', () => {
    render(<MoneyStrip {...figures} leftOut={{ collected: 0, outstanding: 2, mrr: 1 }} />);
    for (const text of [
      '₪2,400',
      '₪9,200',
      '₪2,650',
      'Banked since the 1st, every kind',
      'Invoiced or planned, not yet banked · 2 amounts without a rate left out',
      'Includes ₪250 from accepted change orders · 1 amount without a rate left out',
    ])
      expect(screen.getByText(text)).toBeTruthy();
  });

  it('shows a dash for every figure while pending, never 0', () => {
    render(<MoneyStrip {...figures} mrrFromChangeOrders={0} leftOut={{ collected: 0, outstanding: 0, mrr: 0 }} pending />);
    expect(screen.getAllByText('—')).toHaveLength(3);
    expect(screen.getByText('Contracted monthly, across launched clients')).toBeTruthy();
    expect(screen.queryByText(/₪/)).toBeNull();
  });

  it.each<[number, string]>([
    [0, 'Hint'],
    [1, 'Hint · 1 amount without a rate left out'],
    [3, 'Hint · 3 amounts without a rate left out'],
  ])('names %i left-out amounts', (n, text) => {
    expect(withLeftOut('Hint', n)).toBe(text);
  });
});
