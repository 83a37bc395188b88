import { NO_VALUE } from '@/lib/format';

// The house voice for money: one formatter for every amount on every screen,
// in one pinned locale, so two screens never print the same amount two ways.

export { NO_VALUE };

const LOCALE = 'en-GB';

export interface MoneyOptions {
  /** Order of magnitude for chips and cards (never a ledger row): K, M, at most one decimal. */
  readonly compact?: boolean;
  /** "auto": none on a whole amount, exactly two on a fractional one; 0 for totals; 2 for rates. */
  readonly decimals?: 'auto' | 0 | 2;
}

interface Digits {
  readonly minimumFractionDigits: number;
  readonly maximumFractionDigits: number;
}

// Making a number formatter is the expensive step and a table formats once per
// cell per render, so formatters are kept for the life of the page.
const formatters = new Map<string, Intl.NumberFormat>();

function formatter(currency: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const key = `${currency}|${JSON.stringify(options)}`;
  let f = formatters.get(key);
  if (!f) {
    f = new Intl.NumberFormat(LOCALE, options);
    formatters.set(key, f);
  }
  return f;
}

function fractionDigits(amount: number, decimals: MoneyOptions['decimals']): Digits {
  if (decimals === 2) return { minimumFractionDigits: 2, maximumFractionDigits: 2 };
  if (decimals === 0) return { minimumFractionDigits: 0, maximumFractionDigits: 0 };
  return Number.isInteger(amount)
    ? { minimumFractionDigits: 0, maximumFractionDigits: 2 }
    : { minimumFractionDigits: 2, maximumFractionDigits: 2 };
}

export function formatMoney(
  amount: number | null | undefined,
  currency: string | null | undefined,
  options: MoneyOptions = {},
): string {
  if (amount == null || !Number.isFinite(amount)) return NO_VALUE;
  const code = currency ?? '';
  let value = amount;
  let suffix = '';
  let digits = fractionDigits(amount, options.decimals ?? 'auto');

  // Computed here rather than by the platform's compact notation, which prints
  // differently on different systems.
  if (options.compact) {
    const magnitude = Math.abs(amount);
    if (magnitude >= 1_000_000) {
      value = amount / 1_000_000;
      suffix = 'M';
    } else if (magnitude >= 1_000) {
      value = amount / 1_000;
      suffix = 'K';
    }
    digits = { minimumFractionDigits: 0, maximumFractionDigits: 1 };
  }

  if (code !== '') {
    try {
      const text = formatter(code, { style: 'currency', currency: code, currencyDisplay: 'narrowSymbol', ...digits }).format(value);
      // A code the platform has no symbol for prints as the code itself: use the bare form instead.
      if (!text.includes(code)) return text + suffix;
    } catch {
      // The platform rejects the code (not three letters): fall through to the bare form.
    }
  }
  const bare = formatter('', { style: 'decimal', useGrouping: true, ...digits }).format(value) + suffix;
  return code !== '' ? `${bare} ${code}` : bare;
}

/** A ledger total in shekels: whole units. */
export function formatIls(amount: number | null | undefined): string {
  return formatMoney(amount, 'ILS', { decimals: 0 });
}

/** A shekel rate: always two decimals. */
export function formatRateIls(rate: number | null | undefined): string {
  return formatMoney(rate, 'ILS', { decimals: 2 });
}
