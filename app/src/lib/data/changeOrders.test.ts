// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import {
  acceptedRetainerDelta,
  createChangeOrder,
  deleteChangeOrder,
  quoteChangeOrder,
  recordAcceptance,
  requiresSignature,
  signatureReasonSentence,
  unamendedOrders,
} from './changeOrders';
import { buildRateMap } from './costs';
import { isDataRefusal } from './errors';

const client = createDemoClient();
beforeEach(() => resetDemoStore());

const rates = buildRateMap([
  { currency: 'USD', ils_rate: 3.7 },
  { currency: 'EUR', ils_rate: 0 },
]);

describe('which door an acceptance takes', () => {
  it.each<[string, number, string, number | null, boolean, string | null]>([
    ['1499 ₪, no monthly change', 1499, 'ILS', null, false, null],
    ['1500 ₪', 1500, 'ILS', null, true, 'threshold'],
    ['100 ₪ with a monthly change of 50', 100, 'ILS', 50, true, 'retainer'],
    ['a monthly change of 0 is no change', 100, 'ILS', 0, false, null],
    ['10 USD with no rate', 10, 'GBP', null, true, 'unconvertible'],
    ['10 EUR at a rate of 0', 10, 'EUR', null, true, 'unconvertible'],
    ['500 USD at 3.7 (1850 ₪)', 500, 'USD', null, true, 'threshold'],
    ['300 USD at 3.7 (1110 ₪)', 300, 'USD', null, false, null],
  ])('%s', (_name, amount, currency, delta, required, reason) => {
    const verdict = requiresSignature({ quoted_amount: amount, currency, monthly_delta: delta }, rates);
    expect(verdict.required).toBe(required);
    expect(verdict.reason).toBe(reason);
  });

  it('says why in the house sentence', () => {
    expect(signatureReasonSentence({ required: true, reason: 'threshold', ils: 1500 })).toBe(
      'This is at or above the 1500 ₪ threshold, so it is signed rather than recorded.',
    );
    expect(signatureReasonSentence({ required: false, reason: null, ils: 10 })).toBeNull();
  });
});

describe('change-order writes', () => {
  const input = { client_id: ID.clientDelivery, title: 'Menu PDF', description: 'A printable menu', quoted_amount: 400 };

  it.each<[string, 'dev' | 'cm', Record<string, unknown>, string]>([
    ['the role before the fields', 'dev', { title: '' }, 'ROLE'],
    ['no client row (a build not yet linked to one)', 'cm', { client_id: '' }, 'FIELD_BLANK'],
    ['a blank title', 'cm', { title: ' ' }, 'FIELD_BLANK'],
    ['a blank description', 'cm', { description: '' }, 'FIELD_BLANK'],
    ['a negative amount', 'cm', { quoted_amount: -1 }, 'AMOUNT_NEGATIVE'],
    ['an unknown currency', 'cm', { currency: 'JPY' }, 'STUDIO_CURRENCY_SHAPE'],
  ])('refuses %s', async (_name, role, over, code) => {
    client.demo.setActingRole(role);
    await expect(createChangeOrder(client, { ...input, ...over } as never)).rejects.toSatisfy((e) => isDataRefusal(e, code as never));
  });

  it('raises a draft, quotes it, and accepts a small one on a note as a rejected promise when blank', async () => {
    client.demo.setActingRole('cm');
    const draft = await createChangeOrder(client, { ...input, title: '  Menu PDF ' });
    expect(draft).toMatchObject({ status: 'draft', title: 'Menu PDF', agreement_id: null });
    const quoted = await quoteChangeOrder(client, draft.id, { quoted_amount: 450 });
    expect(quoted).toMatchObject({ status: 'quoted', quoted_amount: 450 });
    const blank = recordAcceptance(client, quoted, '  ', rates);
    await expect(blank).rejects.toSatisfy((e) => isDataRefusal(e, 'CHANGE_ORDER_ACCEPTANCE_REQUIRED'));
    const accepted = await recordAcceptance(client, quoted, ' Noa said yes on the phone, 1 Sep. ', rates);
    expect(accepted).toMatchObject({ status: 'accepted', accepted_note: 'Noa said yes on the phone, 1 Sep.', accepted_by: ID.ownerProfile });
  });

  it('refuses a recorded note where the verdict wants a signature', async () => {
    const big = demoState().changeOrders.find((o) => o.id === ID.changeOrderQuoted)!;
    await expect(recordAcceptance(client, big, 'Yes by email', rates)).rejects.toThrow(
      'This changes the monthly retainer, so it is signed rather than recorded.',
    );
  });

  it('keeps ledger money when an order is deleted, and sums accepted retainer moves', async () => {
    await deleteChangeOrder(client, ID.changeOrderDelivered);
    const row = demoState().payments.find((p) => p.description === 'Private-events page');
    expect(row?.change_order_id).toBeNull();
    const orders = demoState().changeOrders;
    expect(acceptedRetainerDelta([...orders, { status: 'accepted', monthly_delta: 120 }])).toBe(120);
    expect(unamendedOrders(orders).map((o) => o.id)).toEqual([ID.changeOrderAccepted]);
  });
});
