// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { briefHealth, EMPTY_BRIEF_HEALTH, type BriefVersionLike } from './briefHealth';

const v = (version: string, status: BriefVersionLike['status'], created_at: string | null, signed_at: string | null = null): BriefVersionLike => ({
  version,
  status,
  created_at,
  signed_at,
});

describe('brief health', () => {
  it('is empty without rows', () => {
    expect(briefHealth([])).toEqual(EMPTY_BRIEF_HEALTH);
  });

  it.each<[string, BriefVersionLike[], Partial<ReturnType<typeof briefHealth>>]>([
    ['a draft only', [v('1.0', 'draft', '2026-08-01T00:00:00Z')], {
      versionCount: 1, signedCount: 0, amendmentCount: 0, majorBumps: 0, firstSignedAt: null, draftToSignedMs: null, currentVersion: null,
    }],
    ['signed, amended twice across a major bump', [
      v('2.0', 'signed', '2026-08-09T00:00:00Z', '2026-08-10T00:00:00Z'),
      v('1.1', 'amended', '2026-08-05T00:00:00Z', '2026-08-06T00:00:00Z'),
      v('1.0', 'amended', '2026-08-01T00:00:00Z', '2026-08-03T00:00:00Z'),
      v('2.1', 'draft', 'bad'),
    ], {
      versionCount: 4, signedCount: 3, amendmentCount: 2, majorBumps: 1,
      firstDraftAt: '2026-08-01T00:00:00Z', firstSignedAt: '2026-08-03T00:00:00Z', draftToSignedMs: 2 * 86_400_000, currentVersion: '2.0',
    }],
    ['no row signed now: the highest amended version, numerically', [
      v('1.9', 'amended', '2026-08-01T00:00:00Z', '2026-08-02T00:00:00Z'),
      v('v1.10', 'amended', '2026-08-03T00:00:00Z', '2026-08-04T00:00:00Z'),
    ], { currentVersion: 'v1.10', majorBumps: 0 }],
    ['a signature before the draft stamp is clamped at 0', [v('1.0', 'signed', '2026-08-05T00:00:00Z', '2026-08-04T00:00:00Z')], { draftToSignedMs: 0 }],
  ])('%s', (_label, rows, expected) => {
    expect(briefHealth(rows)).toMatchObject(expected);
  });
});
