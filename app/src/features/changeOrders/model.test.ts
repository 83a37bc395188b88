// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { addOnPrefill, nextPeriodOf, orderChangeOrders, parsePrice } from './model';

describe('price sentences', () => {
  it.each<[string, number | null, boolean]>([
    ['+1,500 ₪', 1500, false],
    ['from 250 ₪/mo', 250, true],
    ['₪450 per month', 450, true],
    ['monthly 99.5', 99.5, true],
    ['Custom · 25,000 ₪+', null, false],
    ['2,000–4,000 ₪', null, false],
    ['1000 to 2000', null, false],
    ['Paid upfront', null, false],
  ])('%s', (text, amount, monthly) => expect(parsePrice(text)).toEqual({ amount, monthly }));
});

describe('the catalogue prefill', () => {
  const bookings = { name: 'Online bookings', note: 'Needs the signing rail: it moves the retainer.' };
  it('fills the one-off amount from a one-off line', () => {
    expect(addOnPrefill(bookings, { label: 'Setup', value: '₪4,200' })).toEqual({
      title: 'Online bookings',
      amount: 4200,
      monthlyDelta: null,
      description: 'Online bookings · Setup: ₪4,200 · Needs the signing rail: it moves the retainer.',
    });
  });

  it('leaves the amount alone and fills the monthly change from a monthly line', () => {
    expect(addOnPrefill(bookings, { label: 'Monthly', value: '₪450' })).toMatchObject({ amount: null, monthlyDelta: 450 });
    expect(addOnPrefill({ name: 'Care plan', note: '+₪300/mo after launch' }, null)).toMatchObject({
      amount: null,
      monthlyDelta: 300,
      description: 'Care plan · +₪300/mo after launch',
    });
  });
});

describe('order and periods', () => {
  it('ranks quoted first and the newest first within a rank', () => {
    const o = (id: string, status: string, created_at: string) => ({ id, status, created_at }) as never;
    const ordered = orderChangeOrders([
      o('a', 'declined', '2026-01-03'),
      o('b', 'draft', '2026-01-01'),
      o('c', 'quoted', '2026-01-01'),
      o('d', 'quoted', '2026-01-02'),
      o('e', 'delivered', '2026-01-09'),
    ]) as { id: string }[];
    expect(ordered.map((x) => x.id)).toEqual(['d', 'c', 'b', 'e', 'a']);
  });

  it.each([
    ['2026-12-01', '2027-01-01'],
    ['2026-03-01', '2026-04-01'],
    ['soon', 'soon'],
  ])('nextPeriodOf(%s) is %s', (period, next) => expect(nextPeriodOf(period)).toBe(next));
});
