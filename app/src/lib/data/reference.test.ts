// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import { isDataRefusal } from './errors';
import {
  PRICING_ADD_ONS,
  PRICING_TERMS,
  PRICING_TIERS,
  TECH_STACK_CATEGORIES,
  addOnsByBand,
  listPricingAddOns,
  nextSortOrder,
  type Crud,
} from './reference';

const client = createDemoClient();
beforeEach(() => resetDemoStore());

type AnyCrud = Crud<{ id: string; sort_order: number }, Record<string, unknown>>;
const TABLES: [string, AnyCrud, string, string, Record<string, unknown>, Record<string, unknown>][] = [
  ['pricing_tiers', PRICING_TIERS as unknown as AnyCrud, 'pricing tier', 'A tier name', { name: 'Starter' }, { name: ' ' }],
  ['pricing_add_ons', PRICING_ADD_ONS as unknown as AnyCrud, 'pricing add-on', 'An add-on name', { name: 'Extra locale' }, { name: '' }],
  ['pricing_terms', PRICING_TERMS as unknown as AnyCrud, 'pricing term', 'A pricing term', { body: 'Thirds.' }, { body: '\t' }],
  ['tech_stack_categories', TECH_STACK_CATEGORIES as unknown as AnyCrud, 'tech stack category', 'A category name', { name: 'Hosting' }, { name: ' ' }],
];

describe.each(TABLES)('%s', (table, crud, noun, what, input, blank) => {
  const audit = () => demoState().auditLog.filter((r) => r.table_name === table).map((r) => r.action);

  it('creates, updates and removes as the owner, with an audit row each', async () => {
    const created = await crud.create(client, { ...input, sort_order: 70 });
    expect(created).toMatchObject({ ...input, sort_order: 70 });
    const updated = await crud.update(client, created.id, { sort_order: 80 });
    expect(updated).toMatchObject({ ...input, sort_order: 80 });
    await crud.remove(client, created.id);
    expect(audit().slice(-3)).toEqual(['insert', 'update', 'delete']);
  });

  it('refuses a blank required text on create, and on update only when given', async () => {
    await expect(crud.create(client, blank)).rejects.toMatchObject({ refusal: 'FIELD_BLANK', message: `${what} cannot be blank.` });
    await expect(crud.create(client, {})).rejects.toMatchObject({ refusal: 'FIELD_BLANK' });
    const created = await crud.create(client, input);
    await expect(crud.update(client, created.id, blank)).rejects.toMatchObject({ refusal: 'FIELD_BLANK' });
    await expect(crud.update(client, created.id, { sort_order: 5 })).resolves.toMatchObject({ sort_order: 5 });
  });

  it('names an unknown id, and leaves writes to the owner', async () => {
    await expect(crud.update(client, 'nope', input)).rejects.toMatchObject({ refusal: 'NOT_FOUND', message: `No ${noun} with id nope.` });
    await expect(crud.remove(client, 'nope')).rejects.toMatchObject({ refusal: 'NOT_FOUND' });
    client.demo.setActingRole('cm');
    const refusal = await crud.create(client, input).catch((e: unknown) => e);
    expect(isDataRefusal(refusal, 'ROLE')).toBe(true);
    expect((refusal as Error).message).toBe(`A cm may not add a ${noun} — the studio's own records belong to owner.`);
  });
});

describe('reference helpers', () => {
  it('refuses a band outside the vocabulary', async () => {
    await expect(PRICING_ADD_ONS.create(client, { name: 'X', band: 'mid' })).rejects.toMatchObject({
      refusal: 'ADD_ON_BAND_SHAPE',
      message: '“mid” is not an add-on band.',
      hint: 'The vocabulary is low, high — the two groups the Reference screen draws.',
    });
  });

  it.each([
    [[], 10],
    [[{ sort_order: 40 }, { sort_order: 20 }], 50],
    [[{ sort_order: -30 }], 10],
  ])('next sort order after %j is %i', (rows, next) => {
    expect(nextSortOrder(rows)).toBe(next);
  });

  it('splits add-ons by band, keeping their order', async () => {
    const rows = await listPricingAddOns(client);
    const { low, high } = addOnsByBand(rows);
    expect([...low, ...high].length).toBe(rows.length);
    expect(low.every((a) => a.band === 'low') && high.every((a) => a.band === 'high')).toBe(true);
  });
});
