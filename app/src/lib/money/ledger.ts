import { STUDIO_CURRENCIES, type PaymentRow } from '@/lib/supabase';
import { formatMoney, type MoneyOptions } from './index';

// Ledger sums that never add two currencies into one figure: a row keeps the
// currency it was written in, and a total is per currency.

export interface LedgerSum {
  readonly currency: string;
  /** Every row's amount, whatever its status. */
  readonly contracted: number;
  /** The paid rows' amounts. */
  readonly collected: number;
  /** The planned and invoiced rows' amounts: still owed. */
  readonly outstanding: number;
}

type LedgerRow = Pick<PaymentRow, 'amount' | 'currency' | 'status'>;

const ORDER: readonly string[] = STUDIO_CURRENCIES;

function rank(currency: string): number {
  const at = ORDER.indexOf(currency);
  return at < 0 ? ORDER.length : at;
}

/** One sum per currency that appears, in the studio's currency order (others after, by code). */
export function ledgerSums(rows: readonly LedgerRow[]): LedgerSum[] {
  const sums = new Map<string, { contracted: number; collected: number; outstanding: number }>();
  for (const row of rows) {
    const amount = Number.isFinite(row.amount) ? row.amount : 0;
    const sum = sums.get(row.currency) ?? { contracted: 0, collected: 0, outstanding: 0 };
    sum.contracted += amount;
    if (row.status === 'paid') sum.collected += amount;
    if (row.status === 'planned' || row.status === 'invoiced') sum.outstanding += amount;
    sums.set(row.currency, sum);
  }
  return [...sums.entries()]
    .map(([currency, s]) => ({ currency, ...s }))
    .sort((a, b) => rank(a.currency) - rank(b.currency) || a.currency.localeCompare(b.currency));
}

export interface MoneyChip {
  /** "₪8K / ₪24K", one pair per currency joined by " · ". */
  readonly text: string;
  readonly title: string;
}

/**
 * A card's money chip, or null when nothing is contracted. Only currencies
 * with something contracted speak, so a zero row in a second currency adds no pair.
 */
export function moneyChip(rows: readonly LedgerRow[] | undefined): MoneyChip | null {
  if (!rows) return null;
  const sums = ledgerSums(rows).filter((s) => s.contracted > 0);
  if (sums.length === 0) return null;
  const pair = (s: LedgerSum, options: MoneyOptions, join: string) =>
    `${formatMoney(s.collected, s.currency, options)}${join}${formatMoney(s.contracted, s.currency, options)}`;
  return {
    text: sums.map((s) => pair(s, { compact: true }, ' / ')).join(' · '),
    title: `Collected ${sums.map((s) => pair(s, {}, ' of ')).join(' · ')} on the ledger`,
  };
}

/**
 * "On the ledger ₪24,000, collected ₪8,000": one pair per currency joined by
 * " · "; an empty ledger prints its sums as 0 in the fallback currency.
 */
export function ledgerLine(rows: readonly LedgerRow[], fallbackCurrency: string | null): string {
  const sums = ledgerSums(rows);
  const shown = sums.length > 0 ? sums : [{ currency: fallbackCurrency ?? 'ILS', contracted: 0, collected: 0, outstanding: 0 }];
  return shown
    .map((s) => `On the ledger ${formatMoney(s.contracted, s.currency)}, collected ${formatMoney(s.collected, s.currency)}`)
    .join(' · ');
}

/**
 * One figure per currency, `first` (the client's) leading, joined by " · ":
 * "₪4,800 · $300". A currency whose figure is 0 adds nothing, except the
 * first, which always prints so an empty ledger still reads as 0.
 */
export function perCurrencyFigures(
  rows: readonly LedgerRow[],
  pick: (sum: LedgerSum) => number,
  first: string,
  options: MoneyOptions = {},
): string {
  const sums = ledgerSums(rows);
  const lead = sums.find((s) => s.currency === first);
  const parts = [formatMoney(lead ? pick(lead) : 0, first, options)];
  for (const sum of sums) {
    if (sum.currency === first || pick(sum) === 0) continue;
    parts.push(formatMoney(pick(sum), sum.currency, options));
  }
  return parts.join(' · ');
}
