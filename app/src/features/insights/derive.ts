// What the studio's own numbers add up to, derived on every render from the
// clients, the payments ledger, the costs and the rates. Nothing is stored,
// and "now" is always an argument.
import { wholePct } from '@/components/viz/geometry';
import { CLIENT_STAGE_LABELS } from '@/features/clients/model';
import { computeBurn } from '@/features/costs/model';
import { OPEN_CLIENT_STAGES, periodLabel, periodOf, recentPeriods, retainerApplies, toIls, type Period, type RateMap } from '@/lib/data';
import type { ClientRow, ClientStage, CostRow, PaymentRow } from '@/lib/supabase';

export { currentPeriod } from '@/lib/data';

export const DEFAULT_WINDOW_MONTHS = 12;
export const INSIGHTS_WINDOW_OPTIONS = [3, 6, 12] as const;
export const WINDOW_MONTHS_MIN = 1;
export const WINDOW_MONTHS_MAX = 60;
export const TOP_CLIENTS_LIMIT = 8;

export interface RevenueMonthPoint {
  readonly period: Period;
  readonly label: string;
  readonly setupIls: number;
  readonly retainerIls: number;
  readonly totalIls: number;
  /** Money of the month in a currency without a rate, in its own units: in no total. */
  readonly excludedIls: number;
}

export interface MrrMonthPoint {
  readonly period: Period;
  readonly label: string;
  readonly mrrIls: number;
  readonly excludedIls: number;
}

export interface FunnelStagePoint {
  readonly stage: ClientStage;
  readonly label: string;
  readonly count: number;
  /** Whole per cent of the lead count; null when there are no leads. */
  readonly pctOfFirst: number | null;
}

export interface BurnVsRevenuePoint {
  readonly period: Period;
  readonly label: string;
  readonly burnIls: number;
  readonly revenueIls: number;
}

export interface TopClient {
  readonly id: string;
  readonly name: string;
  readonly totalIls: number;
}

export interface InsightsInput {
  readonly clients: readonly ClientRow[];
  readonly payments: readonly PaymentRow[];
  readonly costs: readonly CostRow[];
  readonly rates: RateMap;
  readonly now: Date;
  readonly windowMonths: number;
}

export interface Insights {
  readonly revenue: RevenueMonthPoint[];
  readonly mrr: MrrMonthPoint[];
  readonly funnel: FunnelStagePoint[];
  readonly burnVsRevenue: BurnVsRevenuePoint[];
  readonly topClients: TopClient[];
  /** After clamping. */
  readonly windowMonths: number;
}

/** A whole number of months from 1 to 60; anything unreadable is the default window. */
export function clampWindowMonths(months: number): number {
  if (!Number.isFinite(months)) return DEFAULT_WINDOW_MONTHS;
  return Math.min(WINDOW_MONTHS_MAX, Math.max(WINDOW_MONTHS_MIN, Math.round(months)));
}

/** The last `months` studio periods, oldest first; `months` is already clamped. */
function periodsOldestFirst(months: number, now: Date): Period[] {
  return recentPeriods(months, now).reverse();
}

/** The window's studio periods, oldest first. */
export function windowPeriods(now: Date, windowMonths: number): Period[] {
  return periodsOldestFirst(clampWindowMonths(windowMonths), now);
}

/** The row's currency, else its client's, else shekels. */
function currencyOf(row: PaymentRow, client: ClientRow | undefined): string {
  return row.currency ?? client?.currency ?? 'ILS';
}

/**
 * The studio month a paid row counts in: a retainer in the month it pays
 * for, anything else in the studio-calendar month it was paid; null when it
 * has no month.
 */
export function revenuePeriodOf(row: PaymentRow): Period | null {
  if (row.kind === 'retainer') return row.period_month ?? null;
  if (row.paid_at == null) return null;
  const at = new Date(row.paid_at);
  return Number.isNaN(at.getTime()) ? null : periodOf(at);
}

export function buildRevenueSeries(
  clients: readonly ClientRow[],
  payments: readonly PaymentRow[],
  rates: RateMap,
  now: Date,
  windowMonths = DEFAULT_WINDOW_MONTHS,
): RevenueMonthPoint[] {
  return revenueOver(windowPeriods(now, windowMonths), clients, payments, rates);
}

function revenueOver(periods: readonly Period[], clients: readonly ClientRow[], payments: readonly PaymentRow[], rates: RateMap): RevenueMonthPoint[] {
  const byId = new Map(clients.map((c) => [c.id, c]));
  const months = new Map(periods.map((period) => [period, { setupIls: 0, retainerIls: 0, excludedIls: 0 }]));
  for (const row of payments) {
    if (row.status !== 'paid') continue;
    const period = revenuePeriodOf(row);
    const month = period === null ? undefined : months.get(period);
    if (!month) continue;
    const ils = toIls(row.amount, currencyOf(row, byId.get(row.client_id)), rates);
    if (ils === null) {
      if (Number.isFinite(row.amount)) month.excludedIls += row.amount;
    } else if (row.kind === 'retainer') {
      month.retainerIls += ils;
    } else {
      month.setupIls += ils;
    }
  }
  return [...months].map(([period, m]) => ({
    period,
    label: periodLabel(period),
    setupIls: m.setupIls,
    retainerIls: m.retainerIls,
    totalIls: m.setupIls + m.retainerIls,
    excludedIls: m.excludedIls,
  }));
}

function launchPeriodOf(client: ClientRow): Period | null {
  const date = client.launched_date;
  return date != null && /^\d{4}-\d{2}/.test(date) ? `${date.slice(0, 7)}-01` : null;
}

/** Contracted monthly retainers of the launched clients, each counted from its launch month on. */
export function buildMrrSeries(clients: readonly ClientRow[], rates: RateMap, now: Date, windowMonths = DEFAULT_WINDOW_MONTHS): MrrMonthPoint[] {
  return mrrOver(windowPeriods(now, windowMonths), clients, rates);
}

function mrrOver(periods: readonly Period[], clients: readonly ClientRow[], rates: RateMap): MrrMonthPoint[] {
  const contracted = clients
    .filter(retainerApplies)
    .map((client) => ({ client, from: launchPeriodOf(client) }))
    .filter((entry): entry is { client: ClientRow; from: Period } => entry.from !== null);
  return periods.map((period) => {
    let mrrIls = 0;
    let excludedIls = 0;
    for (const { client, from } of contracted) {
      if (from > period) continue;
      const monthly = client.monthly_retainer ?? 0;
      const ils = toIls(monthly, client.currency ?? 'ILS', rates);
      if (ils === null) excludedIls += monthly;
      else mrrIls += ils;
    }
    return { period, label: periodLabel(period), mrrIls, excludedIls };
  });
}

/** The clients in each open stage; lost ones are left out. */
export function buildFunnel(clients: readonly ClientRow[]): FunnelStagePoint[] {
  const counts = new Map<string, number>(OPEN_CLIENT_STAGES.map((stage) => [stage, 0]));
  for (const client of clients) {
    const count = counts.get(client.stage);
    if (count !== undefined) counts.set(client.stage, count + 1);
  }
  const leads = counts.get('lead') ?? 0;
  return OPEN_CLIENT_STAGES.map((stage) => {
    const count = counts.get(stage) ?? 0;
    return { stage, label: CLIENT_STAGE_LABELS[stage], count, pctOfFirst: wholePct(count, leads) };
  });
}

/**
 * Each month's revenue against today's monthly burn. No history says which
 * costs were active when, so every month carries the same burn.
 */
export function buildBurnVsRevenue(
  clients: readonly ClientRow[],
  costs: readonly CostRow[],
  payments: readonly PaymentRow[],
  rates: RateMap,
  now: Date,
  windowMonths = DEFAULT_WINDOW_MONTHS,
): BurnVsRevenuePoint[] {
  return burnAgainst(buildRevenueSeries(clients, payments, rates, now, windowMonths), costs, rates);
}

function burnAgainst(revenue: readonly RevenueMonthPoint[], costs: readonly CostRow[], rates: RateMap): BurnVsRevenuePoint[] {
  const burnIls = computeBurn(costs, rates).monthlyIls;
  return revenue.map((m) => ({
    period: m.period,
    label: m.label,
    burnIls,
    revenueIls: m.totalIls,
  }));
}

const PAYING_STAGES: ReadonlySet<ClientStage> = new Set<ClientStage>(['signed', 'in_delivery', 'launched']);

/** The engaged clients by everything they have paid, largest first. */
export function buildTopClients(
  clients: readonly ClientRow[],
  payments: readonly PaymentRow[],
  rates: RateMap,
  limit = TOP_CLIENTS_LIMIT,
): TopClient[] {
  const byId = new Map(clients.map((c) => [c.id, c]));
  const totals = new Map<string, number>();
  for (const row of payments) {
    if (row.status !== 'paid') continue;
    const client = byId.get(row.client_id);
    if (!client || !PAYING_STAGES.has(client.stage)) continue;
    const ils = toIls(row.amount, currencyOf(row, client), rates);
    if (ils === null) continue;
    totals.set(client.id, (totals.get(client.id) ?? 0) + ils);
  }
  return clients
    .filter((c) => (totals.get(c.id) ?? 0) > 0)
    .map((c) => ({ id: c.id, name: c.business_name, totalIls: totals.get(c.id)! }))
    .sort((a, b) => b.totalIls - a.totalIls)
    .slice(0, Math.max(0, limit));
}

export function buildInsights(input: InsightsInput): Insights {
  const windowMonths = clampWindowMonths(input.windowMonths);
  const { clients, payments, costs, rates, now } = input;
  const periods = periodsOldestFirst(windowMonths, now);
  const revenue = revenueOver(periods, clients, payments, rates);
  return {
    revenue,
    mrr: mrrOver(periods, clients, rates),
    funnel: buildFunnel(clients),
    burnVsRevenue: burnAgainst(revenue, costs, rates),
    topClients: buildTopClients(clients, payments, rates),
    windowMonths,
  };
}

/** Nothing on the ledger, nobody in the funnel and no paying client. */
export function insightsAreEmpty(insights: Insights): boolean {
  return (
    insights.revenue.every((m) => m.totalIls === 0) &&
    insights.funnel.every((s) => s.count === 0) &&
    insights.topClients.length === 0
  );
}

/** Whether any month of the window left money out for want of a rate. */
export function hasExcludedMoney(insights: Pick<Insights, 'revenue' | 'mrr'>): boolean {
  return insights.revenue.some((m) => m.excludedIls > 0) || insights.mrr.some((m) => m.excludedIls > 0);
}
