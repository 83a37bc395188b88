// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { isDataRefusal } from './errors';
import { acceptanceNoteLimit, acceptanceNoteText, changeOrderContractTitle, createChangeOrder, recordAcceptance } from './changeOrders';
import { createClientRecord, logInteraction, updateClientRecord } from './clients';
import { createCost, updateCost } from './costs';
import { createDoc, createDocCategory, updateDoc } from './brain';
import { createPayment, markInvoiced } from './payments';
import { createTechStackCategory, updatePricingTier } from './reference';
import { advanceStage, recordPlanApproval } from './stage';
import { createContract } from './agreements';
import { requireTextWithin, TEXT_LIMITS, textLimit, textTooLong } from './textLimits';

const client = createDemoClient();
beforeEach(() => resetDemoStore());

const over = (max: number) => 'x'.repeat(max + 1);

describe('text limits', () => {
  it('refuses a value past its limit with the data layer’s refusal, counting what is kept (trimmed)', () => {
    expect(() => requireTextWithin('An invoice reference', `  ${'x'.repeat(64)}  `, 64)).not.toThrow();
    expect(() => requireTextWithin('An invoice reference', null, 64)).not.toThrow();
    let thrown: unknown;
    try {
      requireTextWithin('Invoice reference', 'x'.repeat(10_000), 64);
    } catch (err) {
      thrown = err;
    }
    expect(isDataRefusal(thrown, 'TEXT_TOO_LONG')).toBe(true);
    expect((thrown as Error).message).toBe('Invoice reference: 10,000 characters; the limit is 64.');
  });

  it.each([
    ['Notes', 6000, 5000, 'Notes: 6,000 characters; the limit is 5,000.'],
    ['Title', 147, 146, 'Title: 147 characters; the limit is 146.'],
    ['What was said', 5001, 5000, 'What was said: 5,001 characters; the limit is 5,000.'],
    ['Vendor URL', 12_345, 2048, 'Vendor URL: 12,345 characters; the limit is 2,048.'],
  ])('words the refusal for %s as one sentence whatever the noun', (label, length, max, sentence) => {
    expect(textTooLong(label, 'x'.repeat(length), max)).toBe(sentence);
    expect(textTooLong(label, 'x'.repeat(max), max)).toBeNull();
  });

  it.each<[string, () => Promise<unknown>]>([
    ['a 10,000-character invoice number', async () => {
      const payment = demoState().payments.find((p) => p.status === 'planned')!;
      return markInvoiced(client, payment.id, 'x'.repeat(10_000));
    }],
    ['a long payment description', () => createPayment(client, { client_id: ID.clientDelivery, kind: 'other', amount: 1, description: over(TEXT_LIMITS.payments.description) })],
    ['a 716-character knowledge-base category', () => createDocCategory(client, { label: 'x'.repeat(716) })],
    ['a long document title', () => createDoc(client, { title: over(TEXT_LIMITS.docs.title), category: demoState().docCategories[0]!.slug })],
    ['a long business name', () => createClientRecord(client, { business_name: over(TEXT_LIMITS.clients.business_name) })],
    ['long client notes on an edit', () => updateClientRecord(client, ID.clientDelivery, { notes: over(TEXT_LIMITS.clients.notes) })],
    ['a long interaction summary', () => logInteraction(client, ID.clientDelivery, { kind: 'message', summary: over(TEXT_LIMITS.client_interactions.summary) })],
    ['a long change-order title', () => createChangeOrder(client, { client_id: ID.clientDelivery, title: over(TEXT_LIMITS.change_orders.title), description: 'd', quoted_amount: 1 } as never)],
    ['a long acceptance note', () => recordAcceptance(client, demoState().changeOrders[0]!, over(textLimit('change_orders', 'accepted_note')), {})],
    ['a long cost name', () => createCost(client, { name: over(TEXT_LIMITS.costs.name) })],
    ['a long tech-stack category', () => createTechStackCategory(client, { name: over(TEXT_LIMITS.tech_stack_categories.name) } as never)],
    ['a long plan link', () => recordPlanApproval(client, ID.projectPlanning, { planUrl: over(TEXT_LIMITS.projects.plan_url) })],
    ['a long contract title', () => createContract(client, { subjectKind: 'internal', title: over(TEXT_LIMITS.agreements.project_name), counterpartyName: 'Noa', counterpartyContact: 'noa@example.test' })],
    ['a long stage-move note', () => advanceStage(client, ID.projectPlanning, 3, over(TEXT_LIMITS.stage_transitions.note))],
  ])('refuses %s before writing anything', async (_name, write) => {
    const before = JSON.stringify(demoState());
    await expect(write()).rejects.toSatisfy((err) => isDataRefusal(err, 'TEXT_TOO_LONG'));
    expect(JSON.stringify(demoState())).toBe(before);
  });
});

describe('composed texts fit their columns', () => {
  it('holds a change order title to what its contract title leaves, so every order can go for signature', async () => {
    const longest = 'x'.repeat(textLimit('change_orders', 'title'));
    expect(changeOrderContractTitle(` ${longest} `)).toHaveLength(textLimit('agreements', 'project_name'));
    await expect(
      createChangeOrder(client, { client_id: ID.clientDelivery, title: `${longest}x`, description: 'd', quoted_amount: 1 } as never),
    ).rejects.toMatchObject({ refusal: 'TEXT_TOO_LONG', message: 'Title: 147 characters; the limit is 146.' });
    const order = await createChangeOrder(client, { client_id: ID.clientDelivery, title: longest, description: 'd', quoted_amount: 1 } as never);
    await expect(
      createContract(client, { subjectKind: 'client', title: changeOrderContractTitle(order.title), counterpartyName: 'Kettle & Crumb', counterpartyContact: 'k@example.test' }),
    ).resolves.toMatchObject({ project_name: `Change order: ${longest}` });
  });

  it('keeps an acceptance note with its screenshot within the note’s limit', async () => {
    const file = 'whatsapp-2026-09-01 at 10.41.22.png';
    const note = 'y'.repeat(acceptanceNoteLimit(file));
    const text = acceptanceNoteText(note, file);
    expect(text).toHaveLength(textLimit('change_orders', 'accepted_note'));
    expect(acceptanceNoteLimit(null)).toBe(textLimit('change_orders', 'accepted_note'));
    const order = { ...demoState().changeOrders[0]!, quoted_amount: 10, monthly_delta: null, agreement_id: null, currency: 'ILS' as const };
    await expect(recordAcceptance(client, order, text, { ILS: 1 })).resolves.toMatchObject({ accepted_note: text });
  });
});

describe('an edit is held to the limits of the fields it changes', () => {
  const long = 'z'.repeat(6000);
  const stored = <T extends { id: string }>(rows: T[], id: string, patch: Partial<T>) => {
    const index = rows.findIndex((r) => r.id === id);
    rows[index] = { ...rows[index]!, ...patch };
    return rows[index]!;
  };

  it.each<[string, () => { unchanged: () => Promise<unknown>; changed: () => Promise<unknown>; sentence: string }]>([
    ['client notes', () => {
      const row = stored(demoState().clients, ID.clientDelivery, { notes: long });
      return {
        unchanged: () => updateClientRecord(client, row.id, { business_name: 'Kettle & Crumb Ltd', notes: row.notes }),
        changed: () => updateClientRecord(client, row.id, { notes: `${long}!` }),
        sentence: 'Notes: 6,001 characters; the limit is 5,000.',
      };
    }],
    ['cost notes', () => {
      const row = stored(demoState().costs, demoState().costs[0]!.id, { notes: long });
      return {
        unchanged: () => updateCost(client, row.id, { name: 'Renamed', notes: ` ${long} ` }),
        changed: () => updateCost(client, row.id, { notes: long.slice(1) + 'q' + 'q' }),
        sentence: 'Notes: 6,001 characters; the limit is 5,000.',
      };
    }],
    ['a pricing tier summary', () => {
      const row = stored(demoState().pricingTiers, demoState().pricingTiers[0]!.id, { summary: long });
      return {
        unchanged: () => updatePricingTier(client, row.id, { name: 'Renamed', summary: long }),
        changed: () => updatePricingTier(client, row.id, { summary: `${long}!` }),
        sentence: 'Summary: 6,001 characters; the limit is 5,000.',
      };
    }],
    ['a document title', () => {
      const row = stored(demoState().docs, demoState().docs[0]!.id, { title: 't'.repeat(200) });
      return {
        unchanged: () => updateDoc(client, row.id, { title: row.title, sort_order: 3 }),
        changed: () => updateDoc(client, row.id, { title: 'u'.repeat(200) }),
        sentence: 'Title: 200 characters; the limit is 160.',
      };
    }],
  ])('saves an edit beside %s stored over the limit, and refuses one that changes it', async (_name, setUp) => {
    const { unchanged, changed, sentence } = setUp();
    await expect(unchanged()).resolves.toBeTruthy();
    const before = JSON.stringify(demoState());
    await expect(changed()).rejects.toMatchObject({ refusal: 'TEXT_TOO_LONG', message: sentence });
    expect(JSON.stringify(demoState())).toBe(before);
  });
});
