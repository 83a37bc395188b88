// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { buildRateMap } from '@/lib/data';
import type { ClientRow, PaymentRow } from '@/lib/supabase';
import { clientMoneyStats, coldLeadSentence, launchSentence, needsYouToday } from './derive';
import { retainerCellAction } from './retainerCells';

const NOW = new Date('2026-09-01T10:00:00Z');
const client = (over: Partial<ClientRow>): ClientRow =>
  ({
    id: 'c1',
    business_name: 'A',
    stage: 'launched',
    currency: 'ILS',
    monthly_retainer: 1000,
    retainer_due_day: 10,
    launched_date: '2026-01-10',
    last_contacted_at: null,
    target_launch_date: null,
    ...over,
  }) as ClientRow;
const pay = (over: Partial<PaymentRow>): PaymentRow =>
  ({ id: 'p', client_id: 'c1', kind: 'other', status: 'paid', amount: 100, currency: 'ILS', period_month: null, invoice_ref: null, ...over }) as PaymentRow;

describe('the money strip never adds two currencies', () => {
  const rates = buildRateMap([{ currency: 'USD', ils_rate: 3.7 }]);
  it('converts an ILS client’s USD change-order row at its own rate', () => {
    const stats = clientMoneyStats(
      [client({})],
      [pay({ amount: 1000 }), pay({ kind: 'change_order', status: 'planned', amount: 100, currency: 'USD' })],
      rates,
    );
    expect(stats).toMatchObject({ collectedIls: 1000, mrrIls: 1000, unconvertedClientIds: [] });
    expect(stats.outstandingIls).toBeCloseTo(370);
  });

  it('leaves a USD client without a rate out of every figure and names it', () => {
    const stats = clientMoneyStats(
      [client({ id: 'c2', currency: 'USD' }), client({})],
      [pay({ client_id: 'c2', currency: 'USD', amount: 500 }), pay({ amount: 200 })],
      buildRateMap([]),
    );
    expect(stats).toMatchObject({ collectedIls: 200, outstandingIls: 0, mrrIls: 1000, unconvertedClientIds: ['c2'], activeClients: 2 });
  });

  it('skips written-off rows and counts only open stages as active', () => {
    const stats = clientMoneyStats([client({ stage: 'lost', monthly_retainer: null })], [pay({ status: 'written_off', currency: 'GBP' })], rates);
    expect(stats).toMatchObject({ collectedIls: 0, unconvertedClientIds: [], activeClients: 0 });
  });
});

describe('needs attention', () => {
  const hoursAgo = (h: number) => new Date(NOW.getTime() - h * 3_600_000).toISOString();
  it.each<[string, Partial<ClientRow>, boolean]>([
    ['a lead contacted 14 days and an hour ago', { stage: 'lead', last_contacted_at: hoursAgo(14 * 24 + 1) }, true],
    ['a lead contacted 13 days ago', { stage: 'lead', last_contacted_at: hoursAgo(13 * 24) }, false],
    ['a lead never contacted', { stage: 'lead' }, true],
    ['a signed client never contacted', { stage: 'signed' }, false],
  ])('%s', (_name, over, cold) => {
    expect(needsYouToday([client(over)], [], NOW).coldLeads.length).toBe(cold ? 1 : 0);
  });

  it('lists a signed client whose launch target passed, never a launched one', () => {
    const late = client({ stage: 'signed', target_launch_date: '2026-08-12' });
    const result = needsYouToday([late, client({ id: 'c2', target_launch_date: '2026-09-02' })], [], NOW);
    expect(result.upcomingLaunches.map((c) => c.id)).toEqual(['c1']);
    expect(launchSentence('2026-08-12', NOW)).toBe('Launch target was 20 days ago.');
    expect(launchSentence('2026-09-03', NOW)).toBe('Launch target in 2 days.');
    expect(coldLeadSentence({ last_contacted_at: null }, NOW)).toBe('Never contacted.');
  });
});

describe('a retainer cell click', () => {
  const r = (over: Partial<PaymentRow>) => pay({ kind: 'retainer', period_month: '2026-08-01', ...over });
  it.each<[string, PaymentRow[], 'mark' | 'unmark', string]>([
    ['an owed month with nothing stored is inserted paid', [], 'mark', 'insert_paid'],
    ['an owed month with a stored invoiced row pays that row', [r({ id: 'x', status: 'invoiced', invoice_ref: 'INV-1' })], 'mark', 'mark_paid'],
    ['a banked month without an invoice is removed', [r({ status: 'paid' })], 'unmark', 'remove_paid'],
    ['a banked month with an invoice keeps it', [r({ id: 'y', status: 'paid', invoice_ref: 'INV-2' })], 'unmark', 'unmark_paid'],
  ])('%s', (_name, ledger, verb, kind) => {
    expect(retainerCellAction('c1', '2026-08-01', ledger, verb).kind).toBe(kind);
  });
});
