// The Costs screen's arithmetic: burn in shekels through the owner's rates,
// the category groups, the staleness of the rates and the refresh that
// fetches and stores them.
import { demoFetchFxRates, fetchFxRates, FX_REFRESHABLE_CURRENCIES, type FxSource } from '@/lib/costs/fx';
import { setExchangeRate, toIls, type RateMap } from '@/lib/data';
import { formatMoney } from '@/lib/money';
import type { CostBillingCycle, CostRow, CostStatus, ExchangeRateRow, TolvaranClient } from '@/lib/supabase';

export const FX_REFRESH_STALE_HOURS = 20;

export interface BurnRate {
  readonly monthlyIls: number;
  readonly annualizedIls: number;
  readonly activeCount: number;
  readonly unconvertible: CostRow[];
  readonly pending: CostRow[];
  readonly irregular: CostRow[];
}

export interface CostCategoryGroup {
  readonly category: string | null;
  readonly costs: CostRow[];
}

export type CostAmountDisplay = { readonly kind: 'amount'; readonly ils: number } | { readonly kind: 'tbd' } | { readonly kind: 'unconvertible' };

export const COST_STATUS_LABELS: Readonly<Record<CostStatus, string>> = {
  active: 'Active',
  cancelled: 'Cancelled',
  pending: 'Pending',
};

export const COST_CYCLE_LABELS: Readonly<Record<CostBillingCycle, string>> = {
  monthly: 'Monthly',
  annual: 'Annual',
  one_time: 'One-time',
  per_use: 'Per use',
};

export const costStatusLabel = (status: CostStatus) => COST_STATUS_LABELS[status] ?? status;
export const costBillingCycleLabel = (cycle: CostBillingCycle) => COST_CYCLE_LABELS[cycle] ?? cycle;

/** One pass: pending apart, cancelled skipped, irregular cycles and unconvertible rows in no total. */
export function computeBurn(costs: readonly CostRow[], map: RateMap): BurnRate {
  let monthlyIls = 0;
  let annualizedIls = 0;
  let activeCount = 0;
  const unconvertible: CostRow[] = [];
  const pending: CostRow[] = [];
  const irregular: CostRow[] = [];
  for (const cost of costs) {
    if (cost.status === 'pending') {
      pending.push(cost);
      continue;
    }
    if (cost.status !== 'active') continue;
    activeCount += 1;
    if (cost.billing_cycle === 'one_time' || cost.billing_cycle === 'per_use') {
      irregular.push(cost);
      continue;
    }
    const ils = toIls(cost.amount, cost.currency, map);
    if (ils === null) {
      unconvertible.push(cost);
      continue;
    }
    if (cost.billing_cycle === 'monthly') {
      monthlyIls += ils;
      annualizedIls += 12 * ils;
    } else {
      annualizedIls += ils;
    }
  }
  return { monthlyIls, annualizedIls, activeCount, unconvertible, pending, irregular };
}

export function unconvertibleCurrencies(burn: Pick<BurnRate, 'unconvertible'>): string[] {
  const seen: string[] = [];
  for (const cost of burn.unconvertible) if (!seen.includes(cost.currency)) seen.push(cost.currency);
  return seen;
}

export function groupCostsByCategory(costs: readonly CostRow[]): CostCategoryGroup[] {
  const buckets = new Map<string | null, CostRow[]>();
  for (const cost of costs) {
    const key = cost.category == null || cost.category.trim() === '' ? null : cost.category;
    const bucket = buckets.get(key) ?? [];
    bucket.push(cost);
    buckets.set(key, bucket);
  }
  return [...buckets.entries()]
    .sort(([a], [b]) => (a === null ? 1 : b === null ? -1 : a.localeCompare(b)))
    .map(([category, rows]) => ({ category, costs: rows.sort((x, y) => x.name.localeCompare(y.name)) }));
}

export function knownCategories(costs: readonly CostRow[]): string[] {
  return [...new Set(costs.map((c) => c.category?.trim() ?? '').filter((c) => c !== ''))].sort((a, b) => a.localeCompare(b));
}

export function costAmountDisplay(cost: CostRow, map: RateMap): CostAmountDisplay {
  if (cost.amount == null) return { kind: 'tbd' };
  const ils = toIls(cost.amount, cost.currency, map);
  return ils === null ? { kind: 'unconvertible' } : { kind: 'amount', ils };
}

export function rateIsUnset(row: Pick<ExchangeRateRow, 'ils_rate'>): boolean {
  return !(row.ils_rate > 0);
}

export function rateAgeHours(row: Pick<ExchangeRateRow, 'ils_rate' | 'updated_at'>, now: Date = new Date()): number | null {
  if (rateIsUnset(row)) return null;
  const at = Date.parse(row.updated_at);
  if (Number.isNaN(at)) return null;
  return Math.max(0, (now.getTime() - at) / 3_600_000);
}

/** The refreshable currencies with no row, no usable rate, or a rate at least `threshold` hours old. */
export function staleRefreshableCurrencies(
  rows: readonly Pick<ExchangeRateRow, 'currency' | 'ils_rate' | 'updated_at'>[],
  now: Date = new Date(),
  threshold: number = FX_REFRESH_STALE_HOURS,
): string[] {
  return FX_REFRESHABLE_CURRENCIES.filter((currency) => {
    const row = rows.find((r) => r.currency === currency);
    if (!row) return true;
    const age = rateAgeHours(row, now);
    return age === null || age >= threshold;
  });
}

export function formatCurrencyAmount(amount: number | null | undefined, currency: string): string {
  return formatMoney(amount, currency, { decimals: 0 });
}

export interface FxRefreshOutcome {
  readonly ok: boolean;
  readonly savedCurrencies: string[];
  readonly source: FxSource | null;
  readonly asOf: string | null;
  readonly error: string | null;
}

/** Fetches, then writes each rate in turn; a failed write does not stop the others. */
export async function performFxRefresh(client: TolvaranClient, now: Date = new Date()): Promise<FxRefreshOutcome> {
  const fetched = client.mode === 'demo' || client.raw == null ? await demoFetchFxRates(now) : await fetchFxRates();
  if (!fetched.ok) return { ok: false, savedCurrencies: [], source: null, asOf: null, error: fetched.error.message };
  const saved: string[] = [];
  let lastError: string | null = null;
  for (const rate of fetched.report.rates) {
    try {
      await setExchangeRate(client, rate.currency, rate.ilsRate);
      saved.push(rate.currency);
    } catch (err) {
      lastError = err instanceof Error && err.message !== '' ? err.message : null;
    }
  }
  const ok = saved.length > 0;
  return {
    ok,
    savedCurrencies: saved,
    source: fetched.report.source,
    asOf: fetched.report.asOf === '' ? null : fetched.report.asOf,
    error: ok ? null : (lastError ?? 'No rate could be saved.'),
  };
}
