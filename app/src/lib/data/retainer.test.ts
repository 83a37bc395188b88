import { describe, expect, it } from 'vitest';
import { businessToday, periodOffset } from './retainer';

describe('the studio calendar', () => {
  it.each([
    ['2026-08-15T12:00:00Z', 0, '2026-08-01'],
    ['2026-08-15T12:00:00Z', -5, '2026-03-01'],
    ['2026-01-10T12:00:00Z', -1, '2025-12-01'],
    ['2026-12-10T12:00:00Z', 1, '2027-01-01'],
    // 22:30 UTC on 31 July is already 1 August in Israel.
    ['2026-07-31T22:30:00Z', 0, '2026-08-01'],
  ])('periodOffset at %s by %i is %s', (at, months, expected) => {
    expect(periodOffset(months, new Date(at))).toBe(expected);
  });

  it('takes today in Israel time', () => {
    expect(businessToday(new Date('2026-07-31T22:30:00Z'))).toBe('2026-08-01');
  });
});
