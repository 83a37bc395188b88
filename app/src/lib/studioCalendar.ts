// The studio calendar. Every today, every month and every lateness is taken in
// Israel time, whatever the machine's own time zone. The data layer and the
// demo store's fixtures both count days and months by it.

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
