// What the studio pays for, and the owner-kept exchange rates every money
// screen converts through. A rate of 0 means "not set" and never converts.
import { demoState } from '@/lib/demo/state';
import {
  COST_BILLING_CYCLES,
  COST_STATUSES,
  STUDIO_CURRENCIES,
  type CostBillingCycle,
  type CostRow,
  type CostStatus,
  type ExchangeRateRow,
  type StudioCurrency,
  type TolvaranClient,
} from '@/lib/supabase';
import { recordDemoAudit } from './audit';
import { DataRefusal } from './errors';
import {
  isBlank,
  isDemo,
  newUuid,
  nowIso,
  requireInVocabulary,
  requireRaw,
  requireStudioActor,
  row,
  settle,
} from './internal';
import { deleteStudioRow, insertDemoStudioRow, storedRowReader, updateStudioRow } from './studioRows';
import { requireChangedTextLimits, requireTextLimits } from './textLimits';

/** Shekels per unit; only currencies with a real rate appear, and ILS is always 1. */
export type RateMap = Readonly<Record<string, number>>;

export interface CostInput {
  readonly name?: string;
  readonly amount?: number | null;
  readonly currency?: StudioCurrency;
  readonly billing_cycle?: CostBillingCycle;
  readonly category?: string | null;
  readonly status?: CostStatus;
  readonly vendor_url?: string | null;
  readonly notes?: string | null;
}

export function listCosts(client: TolvaranClient): Promise<readonly CostRow[]> {
  return client.db.listCosts();
}

export function listExchangeRates(client: TolvaranClient): Promise<readonly ExchangeRateRow[]> {
  return client.db.listExchangeRates();
}

export function buildRateMap(rows: readonly Pick<ExchangeRateRow, 'currency' | 'ils_rate'>[] | null | undefined): RateMap {
  const map: Record<string, number> = { ILS: 1 };
  for (const r of rows ?? []) {
    const rate = Number(r.ils_rate);
    if (r.currency !== 'ILS' && Number.isFinite(rate) && rate > 0) map[r.currency] = rate;
  }
  return map;
}

/** The amount in shekels, or null when it cannot be known: never 0 for "unknown". */
export function toIls(amount: number | null | undefined, currency: string, map: RateMap): number | null {
  if (amount == null || !Number.isFinite(amount)) return null;
  const rate = map[currency];
  if (rate === undefined || !(rate > 0)) return null;
  return amount * rate;
}

export function isConvertible(currency: string, map: RateMap): boolean {
  const rate = map[currency];
  return rate !== undefined && rate > 0;
}

const DAY_MS = 86_400_000;

export function rateAgeDays(rate: Pick<ExchangeRateRow, 'ils_rate' | 'updated_at'>, now: Date = new Date()): number | null {
  if (!(rate.ils_rate > 0)) return null;
  const at = Date.parse(rate.updated_at);
  if (Number.isNaN(at)) return null;
  return Math.max(0, Math.floor((now.getTime() - at) / DAY_MS));
}

// ---- Validation ------------------------------------------------------------------

function validateCost(input: CostInput): void {
  if (input.name !== undefined && isBlank(input.name)) throw new DataRefusal('FIELD_BLANK', 'A cost needs a name.');
  if (input.amount != null) {
    if (typeof input.amount !== 'number' || !Number.isFinite(input.amount)) {
      throw new DataRefusal('AMOUNT_NEGATIVE', 'A cost amount has to be a number.');
    }
    if (input.amount < 0) {
      throw new DataRefusal('AMOUNT_NEGATIVE', 'A cost cannot be negative — the column carries a `>= 0` CHECK.');
    }
  }
  if (input.currency !== undefined) {
    requireInVocabulary(input.currency, STUDIO_CURRENCIES, 'STUDIO_CURRENCY_SHAPE', `“${input.currency}” is not one of the studio's currencies.`);
  }
  if (input.billing_cycle !== undefined) {
    requireInVocabulary(input.billing_cycle, COST_BILLING_CYCLES, 'COST_CYCLE_SHAPE', `“${input.billing_cycle}” is not a billing cycle.`);
  }
  if (input.status !== undefined) {
    requireInVocabulary(input.status, COST_STATUSES, 'COST_STATUS_SHAPE', `“${input.status}” is not a cost status.`);
  }
}

function definedCostFields(input: CostInput): Partial<CostRow> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(input)) {
    if (value !== undefined) out[key] = key === 'name' && typeof value === 'string' ? value.trim() : value;
  }
  return out as Partial<CostRow>;
}

// ---- Writes -----------------------------------------------------------------------

export async function createCost(client: TolvaranClient, input: CostInput): Promise<CostRow> {
  const actor = await requireStudioActor(client, 'costs_insert', 'record a cost');
  if (isBlank(input.name)) throw new DataRefusal('FIELD_BLANK', 'A cost needs a name.');
  validateCost(input);
  requireTextLimits('costs', input);
  const fields = { ...definedCostFields(input), created_by: actor.userId };
  if (!isDemo(client)) return row<CostRow>(requireRaw(client).from('costs').insert(fields).select().single());
  const at = nowIso();
  const cost: CostRow = {
    id: newUuid(),
    name: '',
    amount: null,
    currency: 'ILS',
    billing_cycle: 'monthly',
    category: null,
    status: 'active',
    vendor_url: null,
    notes: null,
    ...fields,
    created_at: at,
    updated_at: at,
  } as CostRow;
  return insertDemoStudioRow(actor, 'costs', demoState().costs, cost);
}

export async function updateCost(client: TolvaranClient, costId: string, input: CostInput): Promise<CostRow> {
  const actor = await requireStudioActor(client, 'costs_update', 'edit a cost');
  validateCost(input);
  await requireChangedTextLimits('costs', input, storedRowReader(client, 'costs', () => demoState().costs, costId));
  const fields = definedCostFields(input);
  return updateStudioRow(client, actor, 'costs', () => demoState().costs, costId, fields, 'cost');
}

export async function deleteCost(client: TolvaranClient, costId: string): Promise<void> {
  const actor = await requireStudioActor(client, 'costs_delete', 'delete a cost');
  return deleteStudioRow(client, actor, 'costs', () => demoState().costs, costId, 'cost');
}

/** Updates the currency's seeded row; the table always holds the four rows, so this never inserts. */
export async function setExchangeRate(client: TolvaranClient, currency: string, rate: number): Promise<ExchangeRateRow> {
  const actor = await requireStudioActor(client, 'exchange_rates_update', 'set an exchange rate');
  requireInVocabulary(currency, STUDIO_CURRENCIES, 'STUDIO_CURRENCY_SHAPE', `“${currency}” is not one of the studio's currencies.`);
  if (typeof rate !== 'number' || !Number.isFinite(rate) || rate < 0) {
    throw new DataRefusal(
      'RATE_INVALID',
      'An exchange rate cannot be negative.',
      'Zero is allowed and means “not set yet” — an amount in that currency is then reported as unconvertible rather than as nothing.',
    );
  }
  if (currency === 'ILS' && rate !== 1) {
    throw new DataRefusal(
      'RATE_INVALID',
      'The shekel is worth one shekel. It is the base every other rate is quoted against.',
      '`exchange_rates_ils_is_one` refuses the row; a rate of 3.7 here would multiply every total in the app.',
    );
  }
  const patch = { ils_rate: rate, updated_by: actor.userId };
  if (!isDemo(client)) {
    return row<ExchangeRateRow>(
      requireRaw(client).from('exchange_rates').update(patch).eq('currency', currency).select().single(),
    );
  }
  const rows = demoState().exchangeRates;
  const index = rows.findIndex((r) => r.currency === currency);
  const before = rows[index];
  if (before === undefined) throw new DataRefusal('NOT_FOUND', `There is no rate row for ${currency}.`);
  const next: ExchangeRateRow = { ...before, ...patch, updated_at: nowIso() };
  rows[index] = next;
  recordDemoAudit(actor, 'update', 'exchange_rates', currency, before, next);
  return settle(next);
}
