// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ledgerLine, ledgerSums, moneyChip, perCurrencyFigures } from './ledger';

type Row = { amount: number; currency: 'ILS' | 'USD' | 'EUR' | 'GBP'; status: 'planned' | 'invoiced' | 'paid' | 'written_off' };
const row = (amount: number, currency: Row['currency'], status: Row['status']): Row => ({ amount, currency, status });

describe('ledger sums per currency', () => {
  it('never adds two currencies together', () => {
    expect(ledgerSums([row(100, 'USD', 'paid'), row(8000, 'ILS', 'paid'), row(16000, 'ILS', 'planned')])).toEqual([
      { currency: 'ILS', contracted: 24000, collected: 8000, outstanding: 16000 },
      { currency: 'USD', contracted: 100, collected: 100, outstanding: 0 },
    ]);
  });

  it.each<[string, Row[] | undefined, { text: string; title: string } | null]>([
    ['not loaded', undefined, null],
    ['no rows', [], null],
    ['an all-zero ledger', [row(0, 'ILS', 'planned'), row(0, 'ILS', 'paid')], null],
    [
      'one currency',
      [row(8000, 'ILS', 'paid'), row(16000, 'ILS', 'invoiced')],
      { text: '₪8K / ₪24K', title: 'Collected ₪8,000 of ₪24,000 on the ledger' },
    ],
    [
      'mixed currencies give one pair each',
      [row(8000, 'ILS', 'paid'), row(16000, 'ILS', 'planned'), row(1500, 'EUR', 'planned'), row(0, 'USD', 'planned')],
      { text: '₪8K / ₪24K · €0 / €1.5K', title: 'Collected ₪8,000 of ₪24,000 · €0 of €1,500 on the ledger' },
    ],
  ])('money chip: %s', (_, rows, chip) => {
    expect(moneyChip(rows)).toEqual(chip);
  });

  it('prints the ledger line per currency, and zero in the project currency when empty', () => {
    expect(ledgerLine([row(8000, 'ILS', 'paid'), row(100, 'USD', 'planned')], 'ILS')).toBe(
      'On the ledger ₪8,000, collected ₪8,000 · On the ledger $100, collected $0',
    );
    expect(ledgerLine([], 'EUR')).toBe('On the ledger €0, collected €0');
  });
});

describe('one figure per currency', () => {
  it.each<[string, Row[], string]>([
    ['an empty ledger in the client currency', [], '₪0'],
    ['an ILS client with a USD row', [row(4800, 'ILS', 'planned'), row(300, 'USD', 'planned')], '₪4,800 · $300'],
    ['the client currency first even when it owes nothing', [row(300, 'USD', 'planned'), row(100, 'ILS', 'paid')], '₪0 · $300'],
  ])('%s', (_name, rows, text) => {
    expect(perCurrencyFigures(rows, (s) => s.outstanding, 'ILS').replace(/\u00a0/g, ' ')).toBe(text);
  });
});
