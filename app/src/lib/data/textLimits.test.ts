import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { isDataRefusal } from './errors';
import { createChangeOrder, recordAcceptance } from './changeOrders';
import { createClientRecord, logInteraction, updateClientRecord } from './clients';
import { createCost } from './costs';
import { createDoc, createDocCategory } from './brain';
import { createPayment, markInvoiced } from './payments';
import { createTechStackCategory } from './reference';
import { advanceStage, recordPlanApproval } from './stage';
import { createContract } from './agreements';
import { requireTextWithin, TEXT_LIMITS, textLimit } from './textLimits';

const client = createDemoClient();
beforeEach(() => resetDemoStore());

const over = (max: number) => 'x'.repeat(max + 1);

describe('text limits', () => {
  it('refuses a value past its limit with the data layer’s refusal, counting what is kept (trimmed)', () => {
    expect(() => requireTextWithin('An invoice reference', `  ${'x'.repeat(64)}  `, 64)).not.toThrow();
    expect(() => requireTextWithin('An invoice reference', null, 64)).not.toThrow();
    let thrown: unknown;
    try {
      requireTextWithin('An invoice reference', 'x'.repeat(10_000), 64);
    } catch (err) {
      thrown = err;
    }
    expect(isDataRefusal(thrown, 'TEXT_TOO_LONG')).toBe(true);
    expect((thrown as Error).message).toBe('An invoice reference is 10,000 characters long; it takes at most 64.');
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
