// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ChangeOrderRow, PaymentRow } from '@/lib/supabase';
import {
  derivedDueDate,
  overdueQueue,
  queueCounts,
  screenOverdueList,
  toInvoice,
  toInvoiceLate,
  triggerFiredAt,
  type ScheduleTransition,
} from './invoicing';
import {
  parseVirtualRetainerId,
  plannedRetainer,
  retainerAmount,
  retainerDueDay,
  virtualRetainerId,
  withVirtualRetainers,
  type ScheduleClient,
} from './retainerSchedule';

const payment = (over: Partial<PaymentRow>): PaymentRow => ({
  id: 'p',
  client_id: 'c1',
  project_id: 'b1',
  change_order_id: null,
  kind: 'setup',
  sequence: null,
  period_month: null,
  description: null,
  amount: 1000,
  currency: 'ILS',
  status: 'planned',
  due_date: null,
  invoice_ref: null,
  invoiced_at: null,
  paid_at: null,
  created_by: null,
  created_at: '2026-07-01T10:00:00Z',
  updated_at: '2026-07-01T10:00:00Z',
  ...over,
});

const move = (from: number, to: number, at: string): ScheduleTransition => ({
  project_id: 'b1',
  from_stage: from,
  to_stage: to,
  created_at: `${at}T10:00:00Z`,
});

const client: ScheduleClient = {
  id: 'c1',
  stage: 'launched',
  monthly_retainer: 2000,
  retainer_due_day: 10,
  launched_date: '2026-05-20',
  currency: 'ILS',
};
const AUG_15 = new Date('2026-08-15T09:00:00Z');

describe('instalment triggers', () => {
  it('dates a trigger by the first forward move, bounces and re-advances aside', () => {
    const history = [move(1, 2, '2026-07-20'), move(2, 3, '2026-08-03'), move(3, 2, '2026-08-05'), move(2, 3, '2026-08-09')];
    expect(triggerFiredAt('design_approval', 'b1', history)).toBe('2026-08-03');
    expect(triggerFiredAt('launch', 'b1', history)).toBeNull();
    expect(triggerFiredAt('signing', 'b1', history)).toBeNull();
    expect(derivedDueDate(payment({ sequence: 2 }), history)).toBe('2026-08-03');
    expect(derivedDueDate(payment({ sequence: 2, due_date: '2026-09-01' }), history)).toBe('2026-09-01');
    expect(derivedDueDate(payment({ sequence: 2, status: 'invoiced' }), history)).toBeNull();
  });
});

describe('the derived retainer', () => {
  it.each([
    [null, 5],
    [3.7, 3],
    [40, 28],
    [0, 1],
    [Number.NaN, 5],
  ])('due day %s reads as %i', (day, expected) => expect(retainerDueDay({ retainer_due_day: day })).toBe(expected));

  it('sums priced live builds in one currency, and falls back to the client when they disagree', () => {
    const build = (id: string, price: number, currency: string | null) => ({
      id,
      status: 'active',
      client_id: 'c1',
      client_monthly_price: price,
      currency,
    });
    expect(retainerAmount(client, [build('b1', 500, 'ILS'), build('b2', 700, null)])).toEqual({
      amount: 1200,
      projectId: null,
      source: 'project',
      currency: 'ILS',
    });
    expect(retainerAmount(client, [build('b1', 500, 'USD')])).toEqual({ amount: 500, projectId: 'b1', source: 'project', currency: 'USD' });
    expect(retainerAmount(client, [build('b1', 500, 'USD'), build('b2', 700, 'ILS')])).toEqual({
      amount: 2000,
      projectId: null,
      source: 'client',
      currency: 'ILS',
    });
    expect(retainerAmount(client, [{ ...build('b1', 500, 'ILS'), status: 'archived' }]).source).toBe('client');
  });

  it('plans this month only, and a stored row of any status suppresses it', () => {
    expect(plannedRetainer(client, [], '2026-04-01')).toBeNull();
    expect(plannedRetainer({ ...client, stage: 'signed' }, [], '2026-08-01')).toBeNull();
    const derived = withVirtualRetainers([], [client], [], AUG_15);
    expect(derived).toHaveLength(1);
    expect(derived[0]).toMatchObject({ id: virtualRetainerId('c1', '2026-08-01'), status: 'planned', due_date: '2026-08-10', amount: 2000 });
    expect(parseVirtualRetainerId(derived[0]!.id)).toEqual({ clientId: 'c1', period: '2026-08-01' });
    const planned = payment({ id: 'r', kind: 'retainer', period_month: '2026-08-01' });
    expect(withVirtualRetainers([planned], [client], [], AUG_15)).toEqual([planned]);
  });
});

describe('the queues', () => {
  const order = (over: Partial<ChangeOrderRow>): ChangeOrderRow =>
    ({
      id: 'o1',
      client_id: 'c1',
      project_id: 'b1',
      title: 'Extra page',
      description: 'd',
      pricing_add_on_id: null,
      quoted_amount: 900,
      currency: 'ILS',
      monthly_delta: null,
      status: 'accepted',
      agreement_id: null,
      brief_amendment_id: null,
      accepted_at: '2026-08-12T10:00:00Z',
      accepted_note: 'ok',
      accepted_by: null,
      created_by: null,
      created_at: '2026-08-10T10:00:00Z',
      updated_at: '2026-08-12T10:00:00Z',
      ...over,
    }) as ChangeOrderRow;

  it('collects orders, fired instalments, stored and derived retainers, sorted by due date then label', () => {
    const transitions = [move(2, 3, '2026-08-03')];
    const payments = [
      payment({ id: 's1', sequence: 1, description: 'Signing', due_date: null, created_at: '2026-07-01T10:00:00Z' }),
      payment({ id: 's2', sequence: 2, description: null }),
      payment({ id: 's3', sequence: 3 }),
      payment({ id: 'x', kind: 'change_order', change_order_id: 'o2', status: 'invoiced' }),
      payment({ id: 'r', client_id: 'c2', kind: 'retainer', period_month: '2026-08-01', due_date: null }),
    ];
    const rows = toInvoice({
      payments,
      orders: [order({}), order({ id: 'o2' }), order({ id: 'o3', status: 'quoted' }), order({ id: 'o4', accepted_at: '2026-08-03T01:00:00Z', title: 'Another' })],
      clients: [client],
      projects: [],
      transitions,
      now: AUG_15,
    });
    expect(rows.map((r) => r.key)).toEqual([
      'payment:s1',
      'order:o4',
      'payment:s2',
      'virtual:retainer:c1:2026-08-01',
      'order:o1',
      'payment:r',
    ]);
    expect(rows[2]).toMatchObject({ label: 'Design approval', dueDate: '2026-08-03', reason: 'The plan and design were approved — this instalment is due.' });
    expect(rows[3]?.reason).toBe('This period’s retainer, from the client’s recorded monthly figure.');
    expect(toInvoiceLate(rows, AUG_15).map((r) => r.key)).toEqual(['payment:s1', 'order:o4', 'payment:s2', 'virtual:retainer:c1:2026-08-01', 'order:o1']);
  });

  it('is late on planned and invoiced rows alike, derived retainers marked virtual, most days first', () => {
    const rows = overdueQueue(
      [
        payment({ id: 'a', due_date: '2026-08-10', status: 'planned' }),
        payment({ id: 'b', due_date: '2026-07-01', status: 'invoiced' }),
        payment({ id: 'c', due_date: '2026-07-01', status: 'paid' }),
        payment({ id: 'd', due_date: '2026-08-15' }),
      ],
      AUG_15,
    );
    expect(rows.map((r) => [r.key, r.days, r.flag])).toEqual([
      ['payment:b', 45, 'termination'],
      ['payment:a', 5, 'work_paused'],
    ]);
    const list = screenOverdueList([], [], [{ ...client, retainer_due_day: 1 }], [], AUG_15);
    expect(list).toHaveLength(1);
    expect(list[0]).toMatchObject({ virtual: true, days: 14 });
    expect(queueCounts([], rows)).toEqual({ toInvoice: 0, overdue: 2, workPaused: 1, termination: 1 });
  });
});
