// The house voice for dates, times and durations: one format of each for the
// whole application, in en-GB whatever the machine's locale, so a screenshot
// and a problem report show the same string whoever rendered it.

/** What every formatter returns for absent or unparseable input. */
export const NO_VALUE = '—';

/** The word for a count: `one` for exactly one, `many` (by default `one` and an s) for any other. */
export function plural(count: number, one: string, many = `${one}s`): string {
  return count === 1 ? one : many;
}

const COUNT = new Intl.NumberFormat('en-GB', { maximumFractionDigits: 0 });

/** A count with the house's digit grouping: "3,000,191". */
export function formatCount(count: number): string {
  return COUNT.format(count);
}

/** The count, grouped, a space and its word: "1 client", "3 clients", "8,828 notes". */
export function counted(count: number, one: string, many = `${one}s`): string {
  return `${formatCount(count)} ${plural(count, one, many)}`;
}

/** How long ago a day was, in whole days: "today", "1 day ago", "3 days ago". */
export function daysAgo(days: number): string {
  return days === 0 ? 'today' : `${counted(days, 'day')} ago`;
}

const LOCALE = 'en-GB';
const CALENDAR_DATE = /^\d{4}-\d{2}-\d{2}$/;
const LEADING_CALENDAR_DATE = /^(\d{4})-(\d{2})-(\d{2})/;

type DateInput = string | null | undefined;

/**
 * The house's short month names. Fixed rather than the locale's: the
 * platform's en-GB data has changed September to "Sept" in some versions,
 * and the month lists and period labels spell it "Sep".
 */
export const HOUSE_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'] as const;

// Formatters are built per call: the reader's time zone may change while the
// page runs (and does, between test cases), and Intl caches it per instance.
function dateParts(date: Date, timeZone?: string): string {
  const parts = new Intl.DateTimeFormat(LOCALE, { day: 'numeric', month: 'numeric', year: 'numeric', timeZone }).formatToParts(date);
  const part = (type: Intl.DateTimeFormatPartTypes) => parts.find((p) => p.type === type)?.value ?? '';
  return `${Number(part('day'))} ${HOUSE_MONTHS[Number(part('month')) - 1]} ${part('year')}`;
}

function timeParts(date: Date): string {
  return new Intl.DateTimeFormat(LOCALE, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(date);
}

function parseInstant(text: DateInput): Date | null {
  if (typeof text !== 'string' || text.trim() === '') return null;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** A calendar date "YYYY-MM-DD" as UTC midnight, or null when the digits are not a real date. */
function calendarDay(year: string, month: string, day: string): Date | null {
  const y = Number(year);
  const m = Number(month);
  const d = Number(day);
  const date = new Date(Date.UTC(y, m - 1, d));
  if (date.getUTCFullYear() !== y || date.getUTCMonth() !== m - 1 || date.getUTCDate() !== d) return null;
  return date;
}

/**
 * "19 Aug 2026". A bare calendar date is a calendar fact and prints in UTC
 * (a deadline of the 4th is the 4th everywhere); anything else is an instant
 * printed in the reader's time zone.
 */
export function houseDate(text?: DateInput): string {
  if (typeof text === 'string' && CALENDAR_DATE.test(text)) {
    const [year, month, day] = text.split('-') as [string, string, string];
    const date = calendarDay(year, month, day);
    return date ? dateParts(date, 'UTC') : NO_VALUE;
  }
  const date = parseInstant(text);
  return date ? dateParts(date) : NO_VALUE;
}

/**
 * The calendar day at the front of the text, printed as the house date in
 * UTC whatever follows. Text that does not start with a real date comes back
 * unchanged: a card that printed a dash where the row said something else
 * would lose a fact.
 */
export function formatDay(text: string): string {
  const match = LEADING_CALENDAR_DATE.exec(text);
  if (!match) return text;
  const date = calendarDay(match[1]!, match[2]!, match[3]!);
  return date ? dateParts(date, 'UTC') : text;
}

/** "Tuesday, 1 September" in the reader's time zone. */
export function houseDateline(at: Date = new Date()): string {
  return new Intl.DateTimeFormat(LOCALE, { weekday: 'long', day: 'numeric', month: 'long' }).format(at);
}

/** "16 Aug 2026 · 11:00" in the reader's time zone. */
export function houseDateTime(text?: DateInput): string {
  const date = parseInstant(text);
  return date ? `${dateParts(date)} · ${timeParts(date)}` : NO_VALUE;
}

/** "11:00" in the reader's time zone. */
export function houseTime(value?: string | number | Date | null): string {
  let date: Date | null;
  if (value instanceof Date) date = Number.isNaN(value.getTime()) ? null : value;
  else if (typeof value === 'number') date = Number.isFinite(value) ? new Date(value) : null;
  else date = parseInstant(value);
  if (date === null || Number.isNaN(date.getTime())) return NO_VALUE;
  return timeParts(date);
}

const MINUTE = 60_000;
const HOUR = 3_600_000;
const DAY = 86_400_000;
const MONTH = 30 * DAY;
const YEAR = 365 * DAY;

const RELATIVE_STEPS: readonly { below: number; unit: Intl.RelativeTimeFormatUnit; divisor: number }[] = [
  { below: MINUTE, unit: 'second', divisor: 1_000 },
  { below: HOUR, unit: 'minute', divisor: MINUTE },
  { below: DAY, unit: 'hour', divisor: HOUR },
  { below: MONTH, unit: 'day', divisor: DAY },
  { below: YEAR, unit: 'month', divisor: MONTH },
  { below: Infinity, unit: 'year', divisor: YEAR },
];

/**
 * Always numeric ("7 days ago", "1 month ago", "in 2 months"), so a column of
 * ages scans as one grammar. Halves round toward positive infinity.
 */
export function timeAgo(text: string, now: number = Date.now()): string {
  const date = parseInstant(text);
  if (!date) return NO_VALUE;
  const delta = date.getTime() - now;
  const magnitude = Math.abs(delta);
  const step = RELATIVE_STEPS.find((row) => magnitude < row.below)!;
  // Math.round rounds halves toward positive infinity. A count that rounds to
  // zero keeps the sign of the past (negative zero), so "now" reads "0 seconds ago".
  const rounded = Math.round(delta / step.divisor);
  const count = rounded === 0 && delta <= 0 ? -0 : rounded;
  return new Intl.RelativeTimeFormat(LOCALE, { numeric: 'always' }).format(count, step.unit);
}
