// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { NO_VALUE } from '@/lib/format';
import { formatDaysMs, formatHours, formatTokens, formatUsd } from './format';

type Case = [label: string, run: () => string, expected: string];

const DAY = 86_400_000;
// A figure and its unit are joined by a no-break space, so a line never parts them.
const unit = (text: string) => text.replace(' ', '\u00a0');

const TABLE: Case[] = [
  ['no time at all', () => formatHours(0), unit('0 min')],
  ['minutes are rounded', () => formatHours(2220), unit('37 min')],
  ['a negative duration is clamped', () => formatHours(-90), unit('0 min')],
  ['an hour and a bit', () => formatHours(4980), unit('1.4 h')],
  ['exactly one hour', () => formatHours(3600), unit('1.0 h')],
  ['a hundred hours has no decimal', () => formatHours(360_000), unit('100 h')],
  ['just under a hundred hours rounds up without a decimal', () => formatHours(99.96 * 3600), unit('100 h')],
  ['many hours are grouped', () => formatHours(1234 * 3600), unit('1,234 h')],
  ['hours of nothing', () => formatHours(null), NO_VALUE],
  ['hours of NaN', () => formatHours(Number.NaN), NO_VALUE],
  ['hours of infinity', () => formatHours(Number.POSITIVE_INFINITY), NO_VALUE],
  ['dollars to two places', () => formatUsd(1234.5678), '$1,234.57'],
  ['zero dollars', () => formatUsd(0), '$0.00'],
  ['a fraction of a cent', () => formatUsd(0.004), '$0.00'],
  ['dollars of nothing', () => formatUsd(undefined), NO_VALUE],
  ['dollars of NaN', () => formatUsd(Number.NaN), NO_VALUE],
  ['a small count', () => formatTokens(999), '999'],
  ['a fractional count is rounded', () => formatTokens(12.6), '13'],
  ['one thousand', () => formatTokens(1000), unit('1.0 k')],
  ['thousands', () => formatTokens(45_678), unit('45.7 k')],
  ['just under a million moves to millions', () => formatTokens(999_960), unit('1.0 M')],
  ['one million', () => formatTokens(1_000_000), unit('1.0 M')],
  ['millions', () => formatTokens(12_345_678), unit('12.3 M')],
  ['tokens of nothing', () => formatTokens(null), NO_VALUE],
  ['under a day is hours', () => formatDaysMs(90 * 60_000), unit('1.5 h')],
  ['under an hour is minutes', () => formatDaysMs(5 * 60_000), unit('5 min')],
  ['days with a decimal', () => formatDaysMs(3.5 * DAY), unit('3.5 d')],
  ['ten days has no decimal', () => formatDaysMs(10 * DAY), unit('10 d')],
  ['days of nothing', () => formatDaysMs(undefined), NO_VALUE],
];

describe('economics formatters', () => {
  it.each(TABLE)('%s', (_label, run, expected) => {
    expect(run()).toBe(expected);
  });
});
