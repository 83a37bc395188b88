// Pricing & Stack: what the studio sells and what it builds with. The four
// tables behave identically; one table description each makes their create,
// update and remove, so a rule changed here changes for all four.
import { demoState, type DemoState } from '@/lib/demo/state';
import type {
  AddOnPrice,
  PricingAddOnRow,
  PricingTermRow,
  PricingTierRow,
  TechStackCategoryRow,
  TolvaranClient,
} from '@/lib/supabase';
import { recordDemoAudit } from './audit';
import { DataRefusal } from './errors';
import { done, isBlank, isDemo, newUuid, nowIso, requireActor, requireRaw, requireStudioRole, row, settle } from './internal';
import { ADD_ON_BANDS, type StudioWritePolicyName } from './studioPolicy';
import { insertDemoStudioRow, storedRowReader } from './studioRows';
import { requireChangedTextLimits, requireTextLimits } from './textLimits';

export type { AddOnPrice };

export interface PricingTierInput {
  name?: string;
  setup?: string;
  monthly?: string;
  summary?: string;
  features?: readonly string[];
  sort_order?: number;
}
export interface PricingAddOnInput {
  name?: string;
  prices?: readonly AddOnPrice[];
  note?: string | null;
  band?: string;
  sort_order?: number;
}
export interface PricingTermInput {
  body?: string;
  sort_order?: number;
}
export interface TechStackCategoryInput {
  name?: string;
  tools?: readonly string[];
  sort_order?: number;
}

type Mode = 'create' | 'update';
type StoredRow = { readonly id: string; readonly created_at: string; readonly updated_at: string };

export interface ReferenceTable<Row extends StoredRow, Input extends object> {
  readonly table: 'pricing_tiers' | 'pricing_add_ons' | 'pricing_terms' | 'tech_stack_categories';
  readonly noun: string;
  readonly rows: (state: DemoState) => Row[];
  readonly blank: Omit<Row, 'id' | 'created_at' | 'updated_at'>;
  readonly validate: (input: Input, mode: Mode) => void;
}

export interface Crud<Row, Input> {
  create(client: TolvaranClient, input: Input): Promise<Row>;
  update(client: TolvaranClient, id: string, input: Input): Promise<Row>;
  remove(client: TolvaranClient, id: string): Promise<void>;
}

/** On create a required text must be there and not blank; on update only when given. */
function requireText(value: string | undefined, mode: Mode, what: string): void {
  if (mode === 'update' && value === undefined) return;
  if (isBlank(value)) throw new DataRefusal('FIELD_BLANK', `${what} cannot be blank.`);
}

function definedFields<Input extends object>(input: Input): Partial<Input> {
  return Object.fromEntries(Object.entries(input).filter(([, v]) => v !== undefined)) as Partial<Input>;
}

export function makeCrud<Row extends StoredRow, Input extends object>(desc: ReferenceTable<Row, Input>): Crud<Row, Input> {
  const policy = (action: 'insert' | 'update' | 'delete') => `${desc.table}_${action}` as StudioWritePolicyName;
  const find = (rows: Row[], id: string) => {
    const index = rows.findIndex((r) => r.id === id);
    if (index < 0) throw new DataRefusal('NOT_FOUND', `No ${desc.noun} with id ${id}.`);
    return index;
  };
  return {
    async create(client, input) {
      const actor = await requireActor(client);
      requireStudioRole(actor, policy('insert'), `add a ${desc.noun}`);
      desc.validate(input, 'create');
      requireTextLimits(desc.table, input);
      const fields = definedFields(input) as Record<string, unknown>;
      if (!isDemo(client)) return row<Row>(requireRaw(client).from(desc.table).insert(fields as never).select().single());
      const at = nowIso();
      const created = { ...desc.blank, id: newUuid(), created_at: at, updated_at: at, ...fields } as unknown as Row;
      return insertDemoStudioRow(actor, desc.table, desc.rows(demoState()), created);
    },
    async update(client, id, input) {
      const actor = await requireActor(client);
      requireStudioRole(actor, policy('update'), `edit a ${desc.noun}`);
      desc.validate(input, 'update');
      await requireChangedTextLimits(desc.table, input, storedRowReader(client, desc.table, () => desc.rows(demoState()), id));
      const fields = definedFields(input) as Record<string, unknown>;
      if (!isDemo(client)) return row<Row>(requireRaw(client).from(desc.table).update(fields as never).eq('id', id).select().single());
      const rows = desc.rows(demoState());
      const index = find(rows, id);
      const before = rows[index]!;
      const after = { ...before, ...fields, updated_at: nowIso() } as Row;
      rows[index] = after;
      recordDemoAudit(actor, 'update', desc.table, id, before, after);
      return settle(after);
    },
    async remove(client, id) {
      const actor = await requireActor(client);
      requireStudioRole(actor, policy('delete'), `delete a ${desc.noun}`);
      if (!isDemo(client)) return done(requireRaw(client).from(desc.table).delete().eq('id', id));
      const rows = desc.rows(demoState());
      const index = find(rows, id);
      const [removed] = rows.splice(index, 1);
      recordDemoAudit(actor, 'delete', desc.table, id, removed!, null);
      return settle(undefined);
    },
  };
}

export const PRICING_TIERS = makeCrud<PricingTierRow, PricingTierInput>({
  table: 'pricing_tiers',
  noun: 'pricing tier',
  rows: (s) => s.pricingTiers,
  blank: { name: '', setup: '', monthly: '', summary: '', features: [], sort_order: 0 },
  validate: (input, mode) => requireText(input.name, mode, 'A tier name'),
});

export const PRICING_ADD_ONS = makeCrud<PricingAddOnRow, PricingAddOnInput>({
  table: 'pricing_add_ons',
  noun: 'pricing add-on',
  rows: (s) => s.pricingAddOns,
  blank: { name: '', prices: [], note: null, band: 'low', sort_order: 0 },
  validate: (input, mode) => {
    requireText(input.name, mode, 'An add-on name');
    if (input.band !== undefined && !(ADD_ON_BANDS as readonly string[]).includes(input.band)) {
      throw new DataRefusal(
        'ADD_ON_BAND_SHAPE',
        `“${input.band}” is not an add-on band.`,
        `The vocabulary is ${ADD_ON_BANDS.join(', ')} — the two groups the Reference screen draws.`,
      );
    }
  },
});

export const PRICING_TERMS = makeCrud<PricingTermRow, PricingTermInput>({
  table: 'pricing_terms',
  noun: 'pricing term',
  rows: (s) => s.pricingTerms,
  blank: { body: '', sort_order: 0 },
  validate: (input, mode) => requireText(input.body, mode, 'A pricing term'),
});

export const TECH_STACK_CATEGORIES = makeCrud<TechStackCategoryRow, TechStackCategoryInput>({
  table: 'tech_stack_categories',
  noun: 'tech stack category',
  rows: (s) => s.techStackCategories,
  blank: { name: '', tools: [], sort_order: 0 },
  validate: (input, mode) => requireText(input.name, mode, 'A category name'),
});

export const createPricingTier = PRICING_TIERS.create;
export const updatePricingTier = PRICING_TIERS.update;
export const deletePricingTier = PRICING_TIERS.remove;
export const createPricingAddOn = PRICING_ADD_ONS.create;
export const updatePricingAddOn = PRICING_ADD_ONS.update;
export const deletePricingAddOn = PRICING_ADD_ONS.remove;
export const createPricingTerm = PRICING_TERMS.create;
export const updatePricingTerm = PRICING_TERMS.update;
export const deletePricingTerm = PRICING_TERMS.remove;
export const createTechStackCategory = TECH_STACK_CATEGORIES.create;
export const updateTechStackCategory = TECH_STACK_CATEGORIES.update;
export const deleteTechStackCategory = TECH_STACK_CATEGORIES.remove;

export const listPricingTiers = (client: TolvaranClient) => client.db.listPricingTiers();
export const listPricingAddOns = (client: TolvaranClient) => client.db.listPricingAddOns();
export const listPricingTerms = (client: TolvaranClient) => client.db.listPricingTerms();
export const listTechStackCategories = (client: TolvaranClient) => client.db.listTechStackCategories();

export function addOnsByBand(addOns: readonly PricingAddOnRow[]): { low: PricingAddOnRow[]; high: PricingAddOnRow[] } {
  return { low: addOns.filter((a) => a.band === 'low'), high: addOns.filter((a) => a.band === 'high') };
}

/** A new row goes after the last: the highest sort order of its list plus 10, from a floor of 0. */
export function nextSortOrder(rows: readonly { readonly sort_order: number }[]): number {
  return Math.max(0, ...rows.map((r) => r.sort_order)) + 10;
}
