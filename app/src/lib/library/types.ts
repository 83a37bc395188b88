// The wire shapes of the native `plimlib` commands, mirrored as they answer:
// absent values are null, never left out.

export const HEAD_SOURCES = ['LOOSE_REF', 'PACKED_REF', 'DETACHED', 'UNBORN', 'UNREADABLE', 'BUNDLED'] as const;
/** Where the clone's commit was read from; `BUNDLED` only for the built-in copy. */
export type HeadSource = (typeof HEAD_SOURCES)[number];

/** The commit a clone (or the built-in copy) is at. */
export interface RepoHead {
  /** The checked-out branch, or null when detached or unreadable. */
  readonly branch: string | null;
  /** The 40-hex commit id, or null when there is none to name. */
  readonly sha: string | null;
  /** The first seven characters of `sha`, or null. */
  readonly shortSha: string | null;
  readonly detached: boolean;
  readonly source: HeadSource;
}

/** The answer of a folder check: a Plim clone holds every marker. */
export interface RepoValidation {
  readonly ok: boolean;
  /** The folder's canonical path. */
  readonly root: string;
  /** The markers the folder lacks; empty for a clone. */
  readonly missing: readonly string[];
  readonly head: RepoHead;
}

export const PLIM_LIB_NATIVE_ERROR_CODES = [
  'PATH_EMPTY',
  'PATH_NOT_FOUND',
  'PATH_NOT_A_DIRECTORY',
  'NOT_A_PLIM_REPO',
  'SCOPE_DENIED',
] as const;
export const PLIM_LIB_ERROR_CODES = [...PLIM_LIB_NATIVE_ERROR_CODES, 'NOT_IN_SHELL', 'IPC_FAILED'] as const;
export type PlimLibErrorCode = (typeof PLIM_LIB_ERROR_CODES)[number];

export interface PlimLibError {
  readonly code: PlimLibErrorCode;
  /** A sentence ready to show. */
  readonly message: string;
  /** The markers a folder lacks; empty unless `NOT_A_PLIM_REPO`. */
  readonly missing: readonly string[];
}

export type PlimLibResult<T> = { readonly ok: true; readonly value: T } | { readonly ok: false; readonly error: PlimLibError };
