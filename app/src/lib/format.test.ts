// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { counted, daysAgo, formatCount, formatDay, HOUSE_MONTHS, houseDate, houseDateline, houseDateTime, houseTime, NO_VALUE, plural, timeAgo } from './format';

const originalTz = process.env.TZ;
afterEach(() => {
  process.env.TZ = originalTz;
});

type Case = [label: string, tz: string, run: () => string, expected: string | RegExp];

const TABLE: Case[] = [
  ['a calendar date west of Greenwich', 'America/Los_Angeles', () => houseDate('2026-12-04'), '4 Dec 2026'],
  ['a calendar date east of Greenwich', 'Pacific/Kiritimati', () => houseDate('2026-12-04'), '4 Dec 2026'],
  ['an instant for a reader in UTC', 'UTC', () => houseDate('2026-08-19T09:00:00.000Z'), '19 Aug 2026'],
  ['an instant that is the next day in Tokyo', 'Asia/Tokyo', () => houseDate('2026-08-19T23:59:00.000Z'), '20 Aug 2026'],
  ['an impossible calendar date', 'UTC', () => houseDate('2026-02-30'), NO_VALUE],
  ['null', 'UTC', () => houseDate(null), NO_VALUE],
  ['absent', 'UTC', () => houseDate(), NO_VALUE],
  ['empty', 'UTC', () => houseDate(''), NO_VALUE],
  ['unparseable', 'UTC', () => houseDate('soon'), NO_VALUE],
  ['formatDay keeps the text day east of Greenwich', 'Asia/Tokyo', () => formatDay('2026-08-19T23:59:00.000Z'), '19 Aug 2026'],
  ['formatDay keeps the text day west of Greenwich', 'America/New_York', () => formatDay('2026-08-19T00:30:00+02:00'), '19 Aug 2026'],
  ['formatDay of a bare date', 'America/Los_Angeles', () => formatDay('2026-12-04'), '4 Dec 2026'],
  ['formatDay of text that is no date', 'UTC', () => formatDay('soon'), 'soon'],
  ['formatDay of impossible digits', 'UTC', () => formatDay('2026-13-01 later'), '2026-13-01 later'],
  ['date-time in UTC', 'UTC', () => houseDateTime('2026-08-16T11:00:00.000Z'), '16 Aug 2026 · 11:00'],
  ['date-time at midnight', 'UTC', () => houseDateTime('2026-08-16T00:00:00.000Z'), '16 Aug 2026 · 00:00'],
  ['date-time in the reader zone', 'Asia/Kolkata', () => houseDateTime('2026-08-16T20:00:00.000Z'), '17 Aug 2026 · 01:30'],
  ['date-time of nothing', 'UTC', () => houseDateTime(undefined), NO_VALUE],
  ['time from text', 'Europe/London', () => houseTime('2026-01-10T09:05:00Z'), '09:05'],
  ['time from milliseconds', 'America/New_York', () => houseTime(Date.UTC(2026, 0, 10, 17, 45)), '12:45'],
  ['time from an instant', 'UTC', () => houseTime(new Date(Date.UTC(2026, 0, 10, 23, 0))), '23:00'],
  ['time of an invalid instant', 'UTC', () => houseTime(new Date('nope')), NO_VALUE],
  ['time of NaN', 'UTC', () => houseTime(Number.NaN), NO_VALUE],
  ['September in the house’s short month', 'UTC', () => houseDate('2026-09-10'), '10 Sep 2026'],
  ['September from a timestamp', 'Asia/Jerusalem', () => formatDay('2026-09-10T23:30:00.000Z'), '10 Sep 2026'],
  ['September with its time', 'UTC', () => houseDateTime('2026-09-10T11:56:00.000Z'), '10 Sep 2026 · 11:56'],
  [
    'every month in the house’s short form',
    'UTC',
    () => HOUSE_MONTHS.map((_, i) => houseDate(`2026-${String(i + 1).padStart(2, '0')}-01`)).join(', '),
    HOUSE_MONTHS.map((m) => `1 ${m} 2026`).join(', '),
  ],
  ['dateline in the reader zone', 'Asia/Tokyo', () => houseDateline(new Date('2026-08-31T20:00:00Z')), /^Tuesday,? 1 September$/],
  ['dateline west of Greenwich', 'America/Los_Angeles', () => houseDateline(new Date('2026-09-01T05:00:00Z')), /^Monday,? 31 August$/],
];

describe('house formats', () => {
  it.each(TABLE)('%s (%s)', (_label, tz, run, expected) => {
    process.env.TZ = tz;
    // The dateline's joining is the platform's en-GB data, which has both used and dropped the comma.
    if (expected instanceof RegExp) expect(run()).toMatch(expected);
    else expect(run()).toBe(expected);
  });
});

describe('timeAgo', () => {
  const NOW = Date.UTC(2026, 5, 1, 12, 0, 0);
  const SECOND = 1000;
  const DAY = 86_400_000;
  const at = (offset: number) => new Date(NOW + offset).toISOString();

  it.each([
    ['59.6 seconds ago rounds within seconds', at(-59_600), '60 seconds ago'],
    ['exactly one minute ago', at(-60 * SECOND), '1 minute ago'],
    ['half a minute ahead rounds away from zero', at(30 * SECOND), 'in 30 seconds'],
    ['90 minutes ago rounds toward zero', at(-90 * 60 * SECOND), '1 hour ago'],
    ['90 minutes ahead rounds away from zero', at(90 * 60 * SECOND), 'in 2 hours'],
    ['29 days and 13 hours ago', at(-(29 * DAY + 13 * 3_600_000)), '30 days ago'],
    ['45 days ago rounds toward zero', at(-45 * DAY), '1 month ago'],
    ['45 days ahead rounds away from zero', at(45 * DAY), 'in 2 months'],
    ['364 days ago', at(-364 * DAY), '12 months ago'],
    ['400 days ago', at(-400 * DAY), '1 year ago'],
    ['now', at(0), '0 seconds ago'],
    ['a moment ago', at(-400), '0 seconds ago'],
    ['unparseable', 'later', NO_VALUE],
  ])('%s', (_label, text, expected) => {
    expect(timeAgo(text, NOW)).toBe(expected);
  });
});

describe('counts with the house grouping', () => {
  it.each<[number, string]>([
    [0, '0'],
    [999, '999'],
    [13_294, '13,294'],
    [3_000_191, '3,000,191'],
  ])('%i', (count, expected) => {
    expect(formatCount(count)).toBe(expected);
  });
});

describe('counts in words', () => {
  it.each<[string, string, string]>([
    ['one takes the singular', counted(1, 'client'), '1 client'],
    ['zero takes the plural', counted(0, 'client'), '0 clients'],
    ['an irregular plural', counted(3, 'category', 'categories'), '3 categories'],
    ['a long count, grouped', counted(8828, 'note'), '8,828 notes'],
    ['the word alone', plural(2, 'round'), 'rounds'],
    ['no days ago is today', daysAgo(0), 'today'],
    ['one day ago', daysAgo(1), '1 day ago'],
    ['days ago', daysAgo(12), '12 days ago'],
  ])('%s', (_label, actual, expected) => {
    expect(actual).toBe(expected);
  });
});
