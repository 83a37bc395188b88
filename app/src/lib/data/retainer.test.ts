// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  collectedInMonth,
  overdueRetainers,
  retainerApplies,
  statusForPeriod,
  type RetainerBearing,
  type RetainerPaid,
} from './retainer';

const launched: RetainerBearing = {
  id: 'c1',
  stage: 'launched',
  monthly_retainer: 2400,
  retainer_due_day: 10,
  launched_date: '2026-05-20',
};
const JUNE_11 = new Date('2026-06-11T09:00:00Z');

describe('a retainer month', () => {
  const row = (over: Partial<RetainerPaid>): RetainerPaid => ({ client_id: 'c1', period_month: '2026-06-01', ...over });
  it.each<[string, Partial<RetainerBearing>, string, RetainerPaid[], Date, string]>([
    ['a retainer of 0', { monthly_retainer: 0 }, '2026-06-01', [], JUNE_11, 'n_a'],
    ['no retainer', { monthly_retainer: null }, '2026-06-01', [], JUNE_11, 'n_a'],
    ['not launched', { stage: 'in_delivery' }, '2026-06-01', [], JUNE_11, 'n_a'],
    ['before the launch month', {}, '2026-04-01', [], JUNE_11, 'n_a'],
    ['the launch month, unpaid a month later', {}, '2026-05-01', [], JUNE_11, 'overdue'],
    ['past the due day', {}, '2026-06-01', [], JUNE_11, 'overdue'],
    ['on the due day', { retainer_due_day: 11 }, '2026-06-01', [], JUNE_11, 'due'],
    ['without a due day', { retainer_due_day: null }, '2026-06-01', [], new Date('2026-06-30T12:00:00Z'), 'due'],
    ['a future month', {}, '2026-08-01', [], JUNE_11, 'due'],
    ['a bare banked row', {}, '2026-06-01', [row({})], JUNE_11, 'paid'],
    ['a paid retainer row', {}, '2026-06-01', [row({ kind: 'retainer', status: 'paid' })], JUNE_11, 'paid'],
    ['a planned row still owes the month', {}, '2026-06-01', [row({ kind: 'retainer', status: 'planned' })], JUNE_11, 'overdue'],
    ['an invoiced row still owes the month', { retainer_due_day: 20 }, '2026-06-01', [row({ kind: 'retainer', status: 'invoiced' })], JUNE_11, 'due'],
    ['a written-off month is no longer chased', {}, '2026-06-01', [row({ kind: 'retainer', status: 'written_off' })], JUNE_11, 'n_a'],
    ['a paid change-order row with the period is not the retainer', {}, '2026-06-01', [row({ kind: 'change_order', status: 'paid' })], JUNE_11, 'overdue'],
    ['another client’s row', {}, '2026-06-01', [row({ client_id: 'c2' })], JUNE_11, 'overdue'],
  ])('%s', (_name, over, period, rows, now, expected) => {
    expect(statusForPeriod({ ...launched, ...over }, period, rows, now)).toBe(expected);
  });

  it('lists the clients whose current month is overdue', () => {
    const paid = { ...launched, id: 'c2' };
    const rows = [{ client_id: 'c2', period_month: '2026-06-01' }];
    expect(overdueRetainers([launched, paid], rows, JUNE_11).map((c) => c.id)).toEqual(['c1']);
    expect(retainerApplies(launched)).toBe(true);
  });

  it('counts money banked in the studio month, whatever the kind', () => {
    const rows: RetainerPaid[] = [
      { client_id: 'c1', period_month: null, amount: 100, paid_at: '2026-05-31T22:00:00Z' },
      { client_id: 'c1', period_month: null, amount: 50, paid_at: '2026-05-31T20:00:00Z' },
      { client_id: 'c1', period_month: null, amount: 7, paid_at: 'garbage' },
    ];
    expect(collectedInMonth(rows, JUNE_11)).toBe(100);
  });
});
