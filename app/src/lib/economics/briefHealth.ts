// Brief churn from the brief versions: how long the first signature took and
// how often a signed brief was amended.
import { parseVersion, type ParsedVersion } from '@/lib/brief/version';
import type { BriefStatus } from '@/lib/supabase';
import { extremeInstant, toMs } from './instant';

export interface BriefVersionLike {
  readonly version: string;
  readonly status: BriefStatus;
  readonly created_at: string | null;
  readonly signed_at: string | null;
}

export interface BriefHealth {
  readonly versionCount: number;
  readonly signedCount: number;
  readonly amendmentCount: number;
  readonly majorBumps: number;
  readonly firstDraftAt: string | null;
  readonly firstSignedAt: string | null;
  readonly draftToSignedMs: number | null;
  readonly currentVersion: string | null;
}

export const EMPTY_BRIEF_HEALTH: BriefHealth = {
  versionCount: 0,
  signedCount: 0,
  amendmentCount: 0,
  majorBumps: 0,
  firstDraftAt: null,
  firstSignedAt: null,
  draftToSignedMs: null,
  currentVersion: null,
};

function parsed(version: string): ParsedVersion | null {
  try {
    return parseVersion(version);
  } catch {
    return null;
  }
}

/** Numeric by major then minor; text order when either does not parse. */
function compareSignedVersions(a: string, b: string): number {
  const left = parsed(a);
  const right = parsed(b);
  if (left && right) return left.major - right.major || left.minor - right.minor;
  return a < b ? -1 : a > b ? 1 : 0;
}

export function briefHealth(rows: readonly BriefVersionLike[]): BriefHealth {
  if (rows.length === 0) return EMPTY_BRIEF_HEALTH;
  const signed = rows.filter((r) => r.status === 'signed' || r.status === 'amended');
  const firstDraftAt = extremeInstant(rows.map((r) => r.created_at), 'earliest');
  const firstSignedAt = extremeInstant(signed.map((r) => r.signed_at), 'earliest');
  const draftMs = toMs(firstDraftAt);
  const signedMs = toMs(firstSignedAt);
  const majors = new Set(signed.flatMap((r) => {
    const v = parsed(r.version);
    return v ? [v.major] : [];
  }));
  const highest = [...signed].sort((a, b) => compareSignedVersions(b.version, a.version))[0];
  return {
    versionCount: rows.length,
    signedCount: signed.length,
    amendmentCount: Math.max(0, signed.length - 1),
    majorBumps: Math.max(0, majors.size - 1),
    firstDraftAt,
    firstSignedAt,
    draftToSignedMs: draftMs !== null && signedMs !== null ? Math.max(0, signedMs - draftMs) : null,
    currentVersion: rows.find((r) => r.status === 'signed')?.version ?? highest?.version ?? null,
  };
}
