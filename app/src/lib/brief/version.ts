import type { AmendmentBump } from './types';

/** The first version of every brief. */
export const INITIAL_VERSION = '1.0';

export interface ParsedVersion {
  readonly major: number;
  readonly minor: number;
}

// Leading zeros read as their number ("v01.02" is 1.2); what the app writes
// goes through `formatVersion`, so it keeps one plain spelling.
const VERSION_PATTERN = /^v?(\d+)\.(\d+)$/;

export function parseVersion(version: string): ParsedVersion {
  const match = VERSION_PATTERN.exec(typeof version === 'string' ? version.trim() : '');
  // A version is an identity: digits past the exact integers would read as a
  // neighbour (or as Infinity) and name another row.
  const major = match ? Number(match[1]) : NaN;
  const minor = match ? Number(match[2]) : NaN;
  if (!Number.isSafeInteger(major) || !Number.isSafeInteger(minor)) {
    throw new Error(`Not a brief version: "${version}". Expected MAJOR.MINOR, e.g. 1.0 or v1.2.`);
  }
  return { major, minor };
}

export function formatVersion(version: ParsedVersion): string {
  return `${version.major}.${version.minor}`;
}

export function displayVersion(version: string): string {
  return `v${formatVersion(parseVersion(version))}`;
}

/**
 * A stored version for a screen: as `displayVersion` prints it, or, when it
 * does not parse, the stored text as it is, so one odd row never takes the
 * screen down.
 */
export function displayStoredVersion(version: string): string {
  try {
    return displayVersion(version);
  } catch {
    return version;
  }
}

export function nextVersion(current: string, bump: AmendmentBump): string {
  const { major, minor } = parseVersion(current);
  const next = bump === 'major' ? { major: major + 1, minor: 0 } : { major, minor: minor + 1 };
  // Past the exact integers the next number would not read back as itself.
  if (!Number.isSafeInteger(next.major) || !Number.isSafeInteger(next.minor)) {
    throw new Error(`Brief v${formatVersion({ major, minor })} has no next ${bump} version: its numbers are at their largest.`);
  }
  return formatVersion(next);
}

export type VersionStep = { readonly ok: true; readonly version: string } | { readonly ok: false; readonly message: string };

/** `nextVersion` without throwing: the next version, or the sentence saying why there is none. */
export function safeNextVersion(current: string, bump: AmendmentBump): VersionStep {
  try {
    return { ok: true, version: nextVersion(current, bump) };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : String(error) };
  }
}

/** Numeric order by major, then minor: "1.10" sorts after "1.9". */
export function compareVersions(a: string, b: string): number {
  const left = parseVersion(a);
  const right = parseVersion(b);
  return left.major - right.major || left.minor - right.minor;
}

/**
 * Newest version first by number, for lists of brief rows. A stored version
 * that does not parse sorts after every real one instead of breaking the list.
 */
export function byVersionNewestFirst(a: { readonly version: string }, b: { readonly version: string }): number {
  const parse = (version: string): ParsedVersion | null => {
    try {
      return parseVersion(version);
    } catch {
      return null;
    }
  };
  const left = parse(a.version);
  const right = parse(b.version);
  if (left && right) return right.major - left.major || right.minor - left.minor;
  if (!left && !right) return b.version.localeCompare(a.version);
  return left ? -1 : 1;
}
