// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatIls, formatMoney, formatRateIls, type MoneyOptions } from './index';
import { LIST_PAGE_SIZE, hasMore, visiblePage } from '@/lib/paging';

describe('formatMoney', () => {
  const compact: MoneyOptions = { compact: true };
  it.each<[string, number | null | undefined, string | null, MoneyOptions, string]>([
    ['whole shekels', 24000, 'ILS', {}, '₪24,000'],
    ['fractional euros take two decimals', 1200.5, 'EUR', {}, '€1,200.50'],
    ['no currency', 24000, null, {}, '24,000'],
    ['empty currency as none', 24000, '', {}, '24,000'],
    ['a code without a symbol', 10, 'XYZ', {}, '10 XYZ'],
    ['a malformed code', 10, 'ZZ', {}, '10 ZZ'],
    ['null amount', null, 'ILS', {}, '—'],
    ['absent amount', undefined, 'ILS', {}, '—'],
    ['NaN', Number.NaN, 'ILS', {}, '—'],
    ['infinity', Number.POSITIVE_INFINITY, 'USD', {}, '—'],
    ['US dollars never print as US$', 99, 'USD', {}, '$99'],
    ['pounds', 12.25, 'GBP', {}, '£12.25'],
    ['negative: minus ahead of the symbol', -24000, 'ILS', {}, '-₪24,000'],
    ['auto on a hair of a fraction', 1200.001, 'ILS', {}, '₪1,200.00'],
    ['decimals 0 rounds', 1234.56, 'ILS', { decimals: 0 }, '₪1,235'],
    ['decimals 2 keeps a whole rate', 4, 'ILS', { decimals: 2 }, '₪4.00'],
    ['compact thousands', 24000, 'ILS', compact, '₪24K'],
    ['compact millions', 1250000, 'USD', compact, '$1.3M'],
    ['compact negative takes K by magnitude', -24000, 'ILS', compact, '-₪24K'],
    ['compact below a thousand', 999.99, 'ILS', compact, '₪1,000'],
    ['compact just under a million', 999999, 'ILS', compact, '₪1,000K'],
    ['compact ignores decimals', 24500, 'ILS', { compact: true, decimals: 2 }, '₪24.5K'],
    ['compact bare with a code suffix', 1500, 'XYZ', compact, '1.5K XYZ'],
  ])('%s', (_name, amount, currency, options, expected) => {
    expect(formatMoney(amount, currency, options)).toBe(expected);
  });

  it('formatIls and formatRateIls', () => {
    expect(formatIls(1234.56)).toBe('₪1,235');
    expect(formatRateIls(3.7)).toBe('₪3.70');
    expect(formatIls(null)).toBe('—');
  });
});

describe('paging', () => {
  const rows = Array.from({ length: 120 }, (_, i) => i);
  it.each<[number, number, boolean]>([
    [50, 50, false],
    [51, 50, true],
    [0, 50, false],
    [120, 100, true],
    [120, 150, false],
  ])('hasMore(%s, %s) is %s', (total, shown, expected) => {
    expect(hasMore(total, shown)).toBe(expected);
  });

  it('shows the first page and every row once shown passes the end', () => {
    expect(LIST_PAGE_SIZE).toBe(50);
    expect(visiblePage(rows, LIST_PAGE_SIZE)).toEqual(rows.slice(0, 50));
    expect(visiblePage(rows, LIST_PAGE_SIZE * 3)).toEqual(rows);
  });
});
