// The studio calendar. Every today, every month and every lateness is taken in
// Israel time, whatever the machine's own time zone.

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
