// The update feature's closed state machine and the pure functions over it.

/** A release the feed offers. */
export interface UpdateRelease {
  /** The feed's version, without a leading "v". */
  readonly version: string;
  readonly notes: string | null;
  /** The publication date in RFC 3339, or null. */
  readonly date: string | null;
}

export const UPDATE_ERROR_CODES = ['offline', 'no_release', 'feed', 'signature', 'install', 'unknown'] as const;
export type UpdateErrorCode = (typeof UPDATE_ERROR_CODES)[number];

export interface UpdateFailure {
  readonly code: UpdateErrorCode;
  /** A whole sentence for a person, safe to print as it is. */
  readonly message: string;
  /** What the runtime said; kept for the report, never the headline. */
  readonly detail: string;
}

export type UpdateStatus =
  | { readonly kind: 'idle' }
  | { readonly kind: 'checking' }
  | { readonly kind: 'current'; readonly checkedAt: number }
  | { readonly kind: 'downloading'; readonly release: UpdateRelease; readonly downloaded: number; readonly total: number | null }
  | { readonly kind: 'ready'; readonly release: UpdateRelease; readonly checkedAt: number }
  | { readonly kind: 'unsupported' }
  | { readonly kind: 'error'; readonly failure: UpdateFailure; readonly checkedAt: number };

/** How long after mounting the automatic check starts. */
export const SILENT_CHECK_DELAY_MS = 5000;

export const UPDATE_BANNER_LABEL = 'Update ready';
export const UPDATE_RESTART_LABEL = 'Restart to update';
export const UPDATE_BANNER_REASSURANCE =
  'Your work is saved as you type. Restart whenever it suits — nothing installs on its own.';
export const CHECK_FOR_UPDATES_LABEL = 'Check for updates';

/** The updater service's one sentence for "no endpoint answered with success". */
export const NO_RELEASE_DETAIL = 'Could not fetch a valid release JSON from the remote';

export const UPDATE_MESSAGES: Record<UpdateErrorCode, string> = {
  signature:
    'The update downloaded but its signature did not match this build’s public key, so it was refused and nothing was installed. That is the updater working correctly. Do not install anything by hand — tell the owner, because either a release was signed with the wrong key or the feed is serving something it should not.',
  offline:
    'Could not reach the update feed. That is normal offline, or on a network that blocks it — nothing is wrong with the app, and it will try again on the next launch.',
  no_release:
    'No releases have been published yet. This build came straight from the workbench — the feed goes live with the first tagged release.',
  feed: 'Reached the update feed, but it did not answer with a release manifest this app understands. Nothing was downloaded. This is a broken release job, not a broken install — tell the owner.',
  install:
    'The update downloaded and verified, but could not be written into place. Nothing was changed. Quitting other copies of the app and trying again usually clears it; if it does not, reinstall from the latest release.',
  unknown:
    'The update check did not finish, and the reason it gave is not one this app recognises. Nothing was downloaded or changed.',
};

/** The text of whatever was thrown; never throws itself. */
export function errorDetail(thrown: unknown): string {
  if (thrown instanceof Error) return thrown.message;
  if (typeof thrown === 'string') return thrown;
  if (thrown === null || thrown === undefined) return 'no error message';
  try {
    const json = JSON.stringify(thrown);
    if (typeof json === 'string') return json;
  } catch {
    // falls through to the plain string form
  }
  try {
    return String(thrown);
  } catch {
    return 'no error message';
  }
}

// Tested in this order: a signature failure often mentions the download too,
// and the fixed no-release sentence must win over the broad feed words.
// The network error numbers are this system's: ENETDOWN, ENETUNREACH, EHOSTUNREACH.
const RULES: readonly { code: UpdateErrorCode; test: (detail: string) => boolean }[] = [
  { code: 'signature', test: (d) => /signature|minisign|pubkey|public key|verif/i.test(d) },
  {
    code: 'offline',
    test: (d) =>
      /error sending request|dns|failed to lookup|connection (refused|reset|closed)|network|timed out|time out|unreachable|offline|tcp connect|os error (100|101|113)\b/i.test(
        d,
      ),
  },
  { code: 'no_release', test: (d) => d.toLowerCase() === NO_RELEASE_DETAIL.toLowerCase() || d.toLowerCase() === `${NO_RELEASE_DETAIL.toLowerCase()}.` },
  {
    code: 'feed',
    test: (d) =>
      /json|parse|deserial|expected value|unexpected|invalid|malformed|semver|404|not found|missing field|target.*not found|no updater target/is.test(d),
  },
  { code: 'install', test: (d) => /install|extract|permission denied|read-only|readonly|no space|rename|io error|access is denied/i.test(d) },
];

export function classifyUpdateError(thrown: unknown, phase: 'check' | 'install' = 'check'): UpdateFailure {
  const detail = errorDetail(thrown);
  const rule = RULES.find((r) => r.test(detail));
  const code: UpdateErrorCode = rule ? rule.code : phase === 'install' ? 'install' : 'unknown';
  return { code, message: UPDATE_MESSAGES[code], detail };
}

/** Rounded percentage of a download, or null while the size is unknown. */
export function downloadPercent(downloaded: number, total: number | null): number | null {
  if (total === null || !(total > 0)) return null;
  return Math.min(100, Math.max(0, Math.round((downloaded / total) * 100)));
}

/** The one status sentence Settings prints. */
export function describeStatus(status: UpdateStatus): string {
  switch (status.kind) {
    case 'idle':
      return 'Not checked yet this session.';
    case 'checking':
      return 'Checking…';
    case 'current':
      return 'Up to date.';
    case 'downloading': {
      const percent = downloadPercent(status.downloaded, status.total);
      return percent === null
        ? `Downloading ${status.release.version}…`
        : `Downloading ${status.release.version} — ${percent}%`;
    }
    case 'ready':
      return `${status.release.version} is downloaded and ready. It installs when you restart.`;
    case 'unsupported':
      return 'Updates need the desktop app. This is a browser dev session, which cannot replace its own binary.';
    case 'error':
      return status.failure.message;
  }
}

/** A new check could only throw away what is in flight or staged. */
export function canCheck(status: UpdateStatus): boolean {
  return status.kind !== 'checking' && status.kind !== 'downloading' && status.kind !== 'ready';
}

/** The one state that raises the banner. */
export function shouldAnnounce(status: UpdateStatus): boolean {
  return status.kind === 'ready';
}

/** The house status vocabulary, the same four words as the interface's `Tone`. */
export type StatusTone = 'neutral' | 'ok' | 'warn' | 'danger';

export function statusTone(status: UpdateStatus): StatusTone {
  switch (status.kind) {
    case 'current':
    case 'ready':
      return 'ok';
    case 'error':
      if (status.failure.code === 'signature') return 'danger';
      if (status.failure.code === 'offline' || status.failure.code === 'no_release') return 'neutral';
      return 'warn';
    default:
      return 'neutral';
  }
}

/** When the last answer came; an in-flight state has no time of its own. */
export function checkedAt(status: UpdateStatus): number | null {
  return status.kind === 'current' || status.kind === 'ready' || status.kind === 'error' ? status.checkedAt : null;
}
