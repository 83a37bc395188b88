// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { PERIODS } from '@/lib/demo/fixtures';
import type { PaymentRow } from '@/lib/supabase';
import { caughtRefusal } from '@/test/refusal';
import type { DataRefusalCode } from './errors';
import {
  createPayment,
  daysOverdue,
  ledgerOrder,
  ledgerSummary,
  markInvoiced,
  markPaid,
  markRetainerPaid,
  materialiseRetainer,
  overdueFlag,
  paymentLabel,
  requireTimestampAgreement,
  unmarkPaid,
  unmarkRetainerPaid,
  writeOff,
} from './payments';

const client = createDemoClient();
beforeEach(() => resetDemoStore());

const actAs = (role: 'owner' | 'cm' | 'dev') => client.demo.setActingRole(role);

const row = (over: Partial<PaymentRow>): PaymentRow => ({
  id: 'p',
  client_id: 'c',
  project_id: null,
  change_order_id: null,
  kind: 'other',
  sequence: null,
  period_month: null,
  description: null,
  amount: 100,
  currency: 'ILS',
  status: 'planned',
  due_date: null,
  invoice_ref: null,
  invoiced_at: null,
  paid_at: null,
  created_by: null,
  created_at: '2026-01-01T00:00:00Z',
  updated_at: '2026-01-01T00:00:00Z',
  ...over,
});

describe('lateness', () => {
  const NOW = new Date('2026-09-01T10:00:00Z');
  it.each<[string, Partial<PaymentRow>, number | null, string]>([
    ['due today', { due_date: '2026-09-01' }, 0, 'none'],
    ['due yesterday', { due_date: '2026-08-31' }, 1, 'none'],
    ['three days', { due_date: '2026-08-29' }, 3, 'none'],
    ['four days', { due_date: '2026-08-28' }, 4, 'work_paused'],
    ['thirty days', { due_date: '2026-08-02' }, 30, 'work_paused'],
    ['thirty-one days', { due_date: '2026-08-01' }, 31, 'termination'],
    ['paid', { due_date: '2026-08-01', status: 'paid' }, null, 'none'],
    ['written off', { due_date: '2026-08-01', status: 'written_off' }, null, 'none'],
    ['no due date', {}, null, 'none'],
  ])('%s', (_name, over, days, flag) => {
    expect(daysOverdue(row(over), NOW)).toBe(days);
    expect(overdueFlag(row(over), NOW)).toBe(flag);
  });

  it('takes today in the studio calendar: 23:30 UTC on 31 August is already 1 September', () => {
    expect(daysOverdue(row({ due_date: '2026-08-31' }), new Date('2026-08-31T23:30:00Z'))).toBe(1);
  });

  it('summarises a slice: empty, and the worst flag among several', () => {
    expect(ledgerSummary([], NOW)).toMatchObject({ currency: null, flag: 'none', byCurrency: [] });
    const rows = [row({ due_date: '2026-08-01', currency: 'USD' }), ...Array.from({ length: 6 }, () => row({ due_date: '2026-08-27' }))];
    const summary = ledgerSummary(rows, NOW);
    expect(summary.flag).toBe('termination');
    expect(summary.currency).toBe('USD');
    expect(summary.byCurrency.map((s) => [s.currency, s.contracted])).toEqual([
      ['ILS', 600],
      ['USD', 100],
    ]);
  });

  it('adds no two currencies into one figure: the top-level sums exist for a one-currency slice only', () => {
    const ils = row({ amount: 10_000, status: 'paid' });
    const usd = row({ amount: 500, status: 'paid', currency: 'USD' });
    expect(ledgerSummary([ils], NOW)).toMatchObject({ collected: 10_000, outstanding: 0, contracted: 10_000, currency: 'ILS' });
    const mixed = ledgerSummary([ils, usd], NOW);
    expect(mixed).not.toHaveProperty('collected');
    expect(mixed).not.toHaveProperty('outstanding');
    expect(mixed).not.toHaveProperty('contracted');
    expect(mixed.byCurrency.map((s) => [s.currency, s.collected])).toEqual([
      ['ILS', 10_000],
      ['USD', 500],
    ]);
  });
});

describe('labels and order', () => {
  it.each<[Partial<PaymentRow>, string]>([
    [{ description: '  Photos  ' }, 'Photos'],
    [{ kind: 'setup' }, 'Setup'],
    [{ kind: 'setup', sequence: 2 }, 'Design approval'],
    [{ kind: 'retainer', period_month: '2026-06-01' }, 'Retainer · 2026-06'],
    [{ kind: 'retainer' }, 'Retainer'],
    [{ kind: 'change_order', description: ' ' }, 'Change order'],
    [{ kind: 'other' }, 'Other'],
  ])('%j reads %s', (over, label) => expect(paymentLabel(row(over))).toBe(label));

  it('puts setup by sequence, retainers newest first, then the rest oldest first', () => {
    const rows = [
      row({ id: 'o', kind: 'other', created_at: '2026-01-02' }),
      row({ id: 'r1', kind: 'retainer', period_month: '2026-05-01' }),
      row({ id: 's2', kind: 'setup', sequence: 2 }),
      row({ id: 'c', kind: 'change_order', created_at: '2026-01-05' }),
      row({ id: 'r2', kind: 'retainer', period_month: '2026-06-01' }),
      row({ id: 's1', kind: 'setup', sequence: 1 }),
    ];
    expect(ledgerOrder(rows).map((r) => r.id)).toEqual(['s1', 's2', 'r2', 'r1', 'c', 'o']);
  });
});

describe('the timestamp rule', () => {
  it.each<[Partial<PaymentRow>, string | null]>([
    [{ status: 'paid', invoiced_at: 'x', paid_at: null }, 'A payment marked paid carries the date it landed.'],
    [{ status: 'invoiced', invoiced_at: 'x', paid_at: 'x' }, 'This payment is invoiced, so it has no paid date.'],
    [{ status: 'invoiced', invoiced_at: null }, 'A payment that has been invoiced carries the date it was invoiced.'],
    [{ status: 'paid', invoiced_at: null, paid_at: 'x' }, 'A payment that has been paid carries the date it was invoiced.'],
    [{ status: 'planned', invoiced_at: 'x' }, 'A planned payment has not been invoiced, so it has no invoice date.'],
    [{ status: 'written_off', invoiced_at: 'x' }, null],
    [{ status: 'paid', invoiced_at: 'x', paid_at: 'x' }, null],
  ])('%j', (over, message) => {
    const run = () => requireTimestampAgreement(row(over));
    if (message === null) expect(run).not.toThrow();
    else expect(run).toThrow(message);
  });
});

describe('ledger writes in the demo store', () => {
  const base = { client_id: ID.clientDelivery, kind: 'other' as const, amount: 500 };

  it.each<[string, 'owner' | 'cm' | 'dev', Record<string, unknown>, DataRefusalCode, string?]>([
    ['a developer, before anything else', 'dev', { amount: -1 }, 'ROLE', 'A dev may not add a payment — the studio\'s own records belong to owner / cm.'],
    ['an unknown kind', 'cm', { kind: 'tip' }, 'PAYMENT_KIND_SHAPE', '“tip” is not a kind of payment.'],
    ['a text amount', 'cm', { amount: '5' }, 'AMOUNT_NEGATIVE', 'A payment amount has to be a number.'],
    ['a negative amount', 'cm', { amount: -5 }, 'AMOUNT_NEGATIVE'],
    ['a currency outside the list', 'cm', { currency: 'JPY' }, 'STUDIO_CURRENCY_SHAPE'],
    ['a retainer without a period', 'cm', { kind: 'retainer' }, 'RETAINER_PERIOD_SHAPE', 'A retainer payment is for a month, and this one does not say which.'],
    ['a period on the 2nd', 'cm', { kind: 'other', period_month: '2026-08-02' }, 'RETAINER_PERIOD_SHAPE'],
    ['a retainer month already on the ledger', 'cm', { client_id: ID.clientRetainer, kind: 'retainer', period_month: PERIODS[1] }, 'RETAINER_ALREADY_PAID', `${PERIODS[1]!.slice(0, 7)} is already on this client's ledger.`],
  ])('refuses %s', async (_name, role, over, code, message) => {
    actAs(role);
    const before = demoState().payments.length;
    const r = await caughtRefusal(createPayment(client, { ...base, ...over } as never));
    expect(r.code).toBe(code);
    if (message) expect(r.message).toBe(message);
    expect(demoState().payments).toHaveLength(before);
  });

  it('moves a row planned → invoiced → paid → invoiced, with the audit trail', async () => {
    actAs('cm');
    const created = await createPayment(client, base);
    expect(created).toMatchObject({ status: 'planned', currency: 'ILS', invoiced_at: null });
    await expect(markInvoiced(client, created.id, '   ')).rejects.toThrow('An invoice reference cannot be blank');
    const invoiced = await markInvoiced(client, created.id, ' INV-7 ', new Date('2026-09-01T10:00:00Z'));
    expect(invoiced).toMatchObject({ status: 'invoiced', invoice_ref: 'INV-7', invoiced_at: '2026-09-01T10:00:00.000Z' });
    const paid = await markPaid(client, created.id, new Date('2026-09-03T10:00:00Z'));
    expect(paid).toMatchObject({ status: 'paid', invoiced_at: '2026-09-01T10:00:00.000Z', paid_at: '2026-09-03T10:00:00.000Z' });
    expect(await unmarkPaid(client, created.id)).toMatchObject({ status: 'invoiced', invoice_ref: 'INV-7', paid_at: null });
    const audit = demoState().auditLog.filter((a) => a.row_pk === created.id);
    expect(audit.map((a) => a.action)).toEqual(['insert', 'update', 'update', 'update']);
  });

  it('pays a planned row without an invoice in one instant, and unmarks it back to planned', async () => {
    const created = await createPayment(client, base);
    const paid = await markPaid(client, created.id, new Date('2026-09-03T10:00:00Z'));
    expect(paid.invoiced_at).toBe(paid.paid_at);
    expect(await unmarkPaid(client, created.id)).toMatchObject({ status: 'planned', invoiced_at: null, invoice_ref: null });
    expect(await writeOff(client, created.id)).toMatchObject({ status: 'written_off' });
    expect((await caughtRefusal(markPaid(client, 'missing'))).code).toBe('NOT_FOUND');
  });

  it('marks a retainer month paid once, and unmarks only the paid row', async () => {
    actAs('cm');
    const period = '2030-01-01';
    const marked = await markRetainerPaid(client, ID.clientRetainer, period, 2400);
    expect(marked).toMatchObject({ kind: 'retainer', status: 'paid', period_month: period });
    expect(marked.invoiced_at).toBe(marked.paid_at);
    expect((await caughtRefusal(markRetainerPaid(client, ID.clientRetainer, period, 2400))).code).toBe('RETAINER_ALREADY_PAID');
    expect((await caughtRefusal(unmarkRetainerPaid(client, ID.clientRetainer, period))).code).toBe('ROLE');
    actAs('owner');
    await unmarkRetainerPaid(client, ID.clientRetainer, period);
    expect(demoState().payments.some((p) => p.id === marked.id)).toBe(false);
  });

  it('keeps an invoiced retainer row with its reference when the month is unmarked', async () => {
    const stored = await materialiseRetainer(client, {
      clientId: ID.clientRetainer,
      projectId: null,
      period: '2030-02-01',
      amount: 2400,
      currency: 'ILS',
      dueDate: '2030-02-10',
      source: 'client',
    });
    await markInvoiced(client, stored.id, 'INV-R10');
    expect((await caughtRefusal(unmarkRetainerPaid(client, ID.clientRetainer, '2030-02-01'))).code).toBe('NOT_FOUND');
    expect(demoState().payments.find((p) => p.id === stored.id)?.invoice_ref).toBe('INV-R10');
  });
});
