// The figures of the economics and insights screens and the session collector:
// machine and human time, tokens, and the estimated AI cost in US dollars. The
// AI cost is priced in dollars at public API rates, so it has its own format,
// apart from the studio's ledger money.
import { NO_VALUE } from '@/lib/format';
import { DAY_MS } from './cycle';

type Figure = number | null | undefined;

// Between a figure and its unit: a line may break after "1.6 M", never inside it.
const UNIT_SPACE = '\u00a0';

const HOUR_SECONDS = 3600;

function isFigure(value: Figure): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function decimals(value: number, digits: 0 | 1): string {
  return new Intl.NumberFormat('en-GB', { minimumFractionDigits: digits, maximumFractionDigits: digits }).format(value);
}

/** One decimal below `wholeFrom`, none from there; judged on the rounded value so 99.96 prints "100", not "100.0". */
function scaled(value: number, wholeFrom: number): string {
  return Math.round(value * 10) / 10 >= wholeFrom ? decimals(value, 0) : decimals(value, 1);
}

/** Seconds as "37 min" under an hour, else "1.4 h" (no decimal from 100 hours); negatives count as 0. */
export function formatHours(seconds: Figure): string {
  if (!isFigure(seconds)) return NO_VALUE;
  const clamped = Math.max(0, seconds);
  if (clamped < HOUR_SECONDS) return `${Math.round(clamped / 60)}${UNIT_SPACE}min`;
  return `${scaled(clamped / HOUR_SECONDS, 100)}${UNIT_SPACE}h`;
}

/** "$1,234.57": always two decimals. */
export function formatUsd(amount: Figure): string {
  if (!isFigure(amount)) return NO_VALUE;
  return new Intl.NumberFormat('en-US', {
    style: 'currency',
    currency: 'USD',
    minimumFractionDigits: 2,
    maximumFractionDigits: 2,
  }).format(amount);
}

/** "999", "1.0 k", "2.5 M". */
export function formatTokens(count: Figure): string {
  if (!isFigure(count)) return NO_VALUE;
  const millions = Math.round(count / 100_000) / 10;
  if (millions >= 1) return `${decimals(count / 1_000_000, 1)}${UNIT_SPACE}M`;
  if (count >= 1000) return `${decimals(count / 1000, 1)}${UNIT_SPACE}k`;
  return String(Math.round(count));
}

/** Milliseconds as hours under a day, else "3.5 d" (no decimal from 10 days). */
export function formatDaysMs(ms: Figure): string {
  if (!isFigure(ms)) return NO_VALUE;
  if (ms < DAY_MS) return formatHours(ms / 1000);
  return `${scaled(ms / DAY_MS, 10)}${UNIT_SPACE}d`;
}
