// The studio calendar. Every today, every month and every lateness is taken in
// Israel time, whatever the machine's own time zone.

import { HOUSE_MONTHS } from '@/lib/format';

export const BUSINESS_TZ = 'Asia/Jerusalem';

/** "YYYY-MM-01": comparable as a string and as a date. */
export type Period = string;

export interface BusinessDateParts {
  readonly year: number;
  /** 1-12. */
  readonly month: number;
  readonly day: number;
}

const BUSINESS_DATE = new Intl.DateTimeFormat('en-CA', {
  timeZone: BUSINESS_TZ,
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
});

export function businessDateParts(at: Date = new Date()): BusinessDateParts {
  const parts = Object.fromEntries(BUSINESS_DATE.formatToParts(at).map((part) => [part.type, part.value]));
  return { year: Number(parts.year), month: Number(parts.month), day: Number(parts.day) };
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** The studio's today, YYYY-MM-DD. */
export function businessToday(at: Date = new Date()): string {
  const { year, month, day } = businessDateParts(at);
  return `${year}-${pad2(month)}-${pad2(day)}`;
}

/**
 * The period that many whole months from the studio's current month, stepped
 * through a total month count so December to January needs no special case.
 */
export function periodOffset(months: number, now: Date = new Date()): Period {
  const { year, month } = businessDateParts(now);
  const total = year * 12 + (month - 1) + Math.trunc(months);
  const targetYear = Math.floor(total / 12);
  const targetMonth = total - targetYear * 12 + 1;
  return `${String(targetYear).padStart(4, '0')}-${pad2(targetMonth)}-01`;
}

// ---- Periods ---------------------------------------------------------------

const PERIOD_SHAPE = /^(\d{4})-(\d{2})-01$/;

function periodParts(period: Period): { year: number; month: number } | null {
  const match = PERIOD_SHAPE.exec(period);
  if (!match) return null;
  const month = Number(match[2]);
  if (month < 1 || month > 12) return null;
  return { year: Number(match[1]), month };
}

function periodFromTotal(total: number): Period {
  const year = Math.floor(total / 12);
  const month = total - year * 12 + 1;
  return `${String(year).padStart(4, '0')}-${pad2(month)}-01`;
}

/** The studio month an instant falls in. */
export function periodOf(at: Date = new Date()): Period {
  const { year, month } = businessDateParts(at);
  return `${String(year).padStart(4, '0')}-${pad2(month)}-01`;
}

export function currentPeriod(now: Date = new Date()): Period {
  return periodOf(now);
}

export function periodBack(months: number, now: Date = new Date()): Period {
  return periodOffset(-months, now);
}

/** The last `count` periods, this month first. */
export function recentPeriods(count: number, now: Date = new Date()): Period[] {
  const out: Period[] = [];
  for (let i = 0; i < count; i += 1) out.push(periodOffset(-i, now));
  return out;
}

/** "Jun 2026"; text that is not a period comes back as it was. */
export function periodLabel(period: Period): string {
  const parts = periodParts(period);
  if (!parts) return period;
  return `${HOUSE_MONTHS[parts.month - 1]} ${parts.year}`;
}

/** The same stepping as `periodOffset`, on a period's text; text that is not a period comes back unchanged. */
export function shiftPeriod(period: Period, months: number): Period {
  const parts = periodParts(period);
  if (!parts) return period;
  return periodFromTotal(parts.year * 12 + parts.month - 1 + Math.trunc(months));
}

/** The most months one range may span, so a typo in a year cannot build a ten-thousand-row grid. */
export const PERIODS_BETWEEN_MAX_STEPS = 1200;

/** Every period from `from` to `to`, oldest first; none when from is after to. */
export function periodsBetween(from: Period, to: Period): Period[] {
  const a = periodParts(from);
  const b = periodParts(to);
  if (!a || !b) return [];
  const start = a.year * 12 + a.month - 1;
  const end = b.year * 12 + b.month - 1;
  const out: Period[] = [];
  for (let total = start; total <= end && out.length < PERIODS_BETWEEN_MAX_STEPS; total += 1) {
    out.push(periodFromTotal(total));
  }
  return out;
}

// ---- Retainer status -------------------------------------------------------

export type RetainerStatus = 'paid' | 'due' | 'overdue' | 'n_a';

/** The client columns the retainer rules read. */
export interface RetainerBearing {
  readonly id: string;
  readonly stage: string;
  readonly monthly_retainer: number | null;
  readonly retainer_due_day: number | null;
  readonly launched_date: string | null;
}

/**
 * The ledger columns the rules read. Kind and status are optional so a bare
 * record of a banked month still reads as one (absent: a paid retainer).
 */
export interface RetainerPaid {
  readonly client_id: string;
  readonly period_month: string | null;
  readonly kind?: string;
  readonly status?: string;
  readonly amount?: number;
  readonly paid_at?: string | null;
}

/** Rule 1 alone: launched, with a positive monthly retainer. */
export function retainerApplies(client: RetainerBearing): boolean {
  return client.stage === 'launched' && client.monthly_retainer != null && client.monthly_retainer > 0;
}

/** The rows that are retainer rows; a row that does not say its kind counts as one. */
export function retainerRows<Row extends RetainerPaid>(payments: readonly Row[]): Row[] {
  return payments.filter((row) => row.kind === undefined || row.kind === 'retainer');
}

function launchPeriod(client: RetainerBearing): Period | null {
  const date = client.launched_date;
  if (date == null || !/^\d{4}-\d{2}/.test(date)) return null;
  return `${date.slice(0, 7)}-01`;
}

/**
 * Where one month of a client's retainer stands. Only a paid retainer row
 * makes a month paid: a planned or invoiced row is money still owed, and a
 * written-off month is no longer chased, so it reads as not applicable.
 */
export function statusForPeriod(
  client: RetainerBearing,
  period: Period,
  payments: readonly RetainerPaid[],
  now: Date = new Date(),
): RetainerStatus {
  if (!retainerApplies(client)) return 'n_a';
  const launch = launchPeriod(client);
  if (launch !== null && period < launch) return 'n_a';
  const rows = retainerRows(payments).filter((row) => row.client_id === client.id && row.period_month === period);
  if (rows.some((row) => (row.status ?? 'paid') === 'paid')) return 'paid';
  if (rows.some((row) => row.status === 'written_off')) return 'n_a';
  const current = currentPeriod(now);
  if (period < current) return 'overdue';
  if (period === current && client.retainer_due_day != null && businessDateParts(now).day > client.retainer_due_day) {
    return 'overdue';
  }
  return 'due';
}

/** The clients whose current month is overdue. */
export function overdueRetainers<Client extends RetainerBearing>(
  clients: readonly Client[],
  payments: readonly RetainerPaid[],
  now: Date = new Date(),
): Client[] {
  const period = currentPeriod(now);
  return clients.filter((client) => statusForPeriod(client, period, payments, now) === 'overdue');
}

/** The monthly retainers owed, summed without converting: a caller with several currencies converts first. */
export function contractedMrr(clients: readonly RetainerBearing[]): number {
  return clients.filter(retainerApplies).reduce((sum, client) => sum + (client.monthly_retainer ?? 0), 0);
}

export function collectedInPeriod(payments: readonly RetainerPaid[], period: Period): number {
  return payments.filter((row) => row.period_month === period).reduce((sum, row) => sum + (row.amount ?? 0), 0);
}

/** Every kind of row banked in the studio's current month. */
export function collectedInMonth(payments: readonly RetainerPaid[], now: Date = new Date()): number {
  const period = currentPeriod(now);
  let sum = 0;
  for (const row of payments) {
    if (row.paid_at == null) continue;
    const at = new Date(row.paid_at);
    if (Number.isNaN(at.getTime())) continue;
    if (periodOf(at) === period) sum += row.amount ?? 0;
  }
  return sum;
}
