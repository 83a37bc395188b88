// @vitest-environment node
import { afterAll, describe, expect, it } from 'vitest';
import {
  businessToday,
  currentPeriod,
  periodBack,
  periodLabel,
  periodOffset,
  periodsBetween,
  recentPeriods,
  shiftPeriod,
} from './studioCalendar';

const originalTz = process.env.TZ;
afterAll(() => {
  process.env.TZ = originalTz;
});

// The machine's own zone must never move a studio date: the same table under
// UTC and under the zone furthest ahead of it.
describe.each(['UTC', 'Pacific/Kiritimati'])('the studio calendar with the machine in %s', (tz) => {
  process.env.TZ = tz;
  it.each([
    ['2026-08-15T12:00:00Z', 0, '2026-08-01'],
    ['2026-08-15T12:00:00Z', -5, '2026-03-01'],
    ['2026-01-10T12:00:00Z', -1, '2025-12-01'],
    ['2026-12-10T12:00:00Z', 1, '2027-01-01'],
    ['2026-07-31T22:30:00Z', 0, '2026-08-01'],
    ['2026-08-31T23:30:00Z', 0, '2026-09-01'],
  ])('periodOffset at %s by %i is %s', (at, months, expected) => {
    process.env.TZ = tz;
    expect(periodOffset(months, new Date(at))).toBe(expected);
  });

  it('takes today, the current period and the recent periods in Israel time', () => {
    process.env.TZ = tz;
    const lateAugust = new Date('2026-08-31T23:30:00Z');
    expect(businessToday(lateAugust)).toBe('2026-09-01');
    expect(currentPeriod(lateAugust)).toBe('2026-09-01');
    expect(periodBack(1, lateAugust)).toBe('2026-08-01');
    expect(recentPeriods(3, new Date('2026-02-10T10:00:00Z'))).toEqual(['2026-02-01', '2026-01-01', '2025-12-01']);
    expect(recentPeriods(0)).toEqual([]);
  });
});

describe('period text', () => {
  it.each([
    ['2026-06-01', 'Jun 2026'],
    ['2026-13-01', '2026-13-01'],
    ['soon', 'soon'],
  ])('periodLabel of %s', (period, label) => expect(periodLabel(period)).toBe(label));

  it.each([
    ['2026-12-01', 1, '2027-01-01'],
    ['2026-01-01', -13, '2024-12-01'],
    ['nope', 1, 'nope'],
  ])('shiftPeriod(%s, %i)', (period, by, expected) => expect(shiftPeriod(period, by)).toBe(expected));

  it('lists periods inclusively, none backwards, and stops at 1,200 steps', () => {
    expect(periodsBetween('2026-11-01', '2027-02-01')).toEqual(['2026-11-01', '2026-12-01', '2027-01-01', '2027-02-01']);
    expect(periodsBetween('2027-02-01', '2026-11-01')).toEqual([]);
    const long = periodsBetween('1000-01-01', '3000-01-01');
    expect(long).toHaveLength(1200);
    expect(long.at(-1)).toBe('1099-12-01');
  });
});
