/**
 * The deletion procedures' refusal vocabulary, their names and arguments, the
 * reading of a refusal, and pure predictions. Owner deletion is the one door
 * in the append-only wall; the backend's `delete_project` and
 * `delete_brief_draft` decide, and refuse with "PURGE_CODE: sentence". The
 * predictions exist to hide, grey or explain; the call is made whatever they say.
 */
import type { AppRole } from '@/lib/gates';
import { DELETION_KINDS, type DeletionKind } from '@/lib/supabase/rows';

export { DELETION_KINDS, type DeletionKind };

/** In the order the procedures evaluate them: identity, authority, the row, then the confirmation or the state. */
export const PURGE_CODES = [
  'PURGE_NOT_AUTHENTICATED',
  'PURGE_INACTIVE',
  'PURGE_NOT_OWNER',
  'PURGE_NOT_FOUND',
  'PURGE_SLUG_MISMATCH',
  'PURGE_BRIEF_NOT_DRAFT',
] as const;

export type PurgeCode = (typeof PURGE_CODES)[number];

/** The short phrasing shown for a predicted refusal, before any call. */
export const PURGE_MESSAGES: Readonly<Record<PurgeCode, string>> = {
  PURGE_NOT_AUTHENTICATED: 'You are not signed in.',
  PURGE_INACTIVE: 'Your profile is not active yet. An owner has to activate it.',
  PURGE_NOT_OWNER: 'Deletion belongs to the owner.',
  PURGE_NOT_FOUND: 'That row no longer exists.',
  PURGE_SLUG_MISMATCH: 'The confirmation does not match the project slug.',
  PURGE_BRIEF_NOT_DRAFT: 'Only an unsigned draft can be deleted on its own.',
};

/** A purge refusal: the caller was allowed to ask and the answer is no. */
export const PURGE_SQLSTATE = 'P0001';

export function isPurgeCode(value: unknown): value is PurgeCode {
  return typeof value === 'string' && (PURGE_CODES as readonly string[]).includes(value);
}

// A failure's message: an error's or a text `message` field, or the value itself when it is text.
function failureMessage(failure: unknown): string | null {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  if (failure != null && typeof failure === 'object') {
    const message = (failure as { message?: unknown }).message;
    if (typeof message === 'string') return message;
  }
  return null;
}

/** The code at the head of a deletion refusal (the text before the first colon), or null. */
export function parsePurgeCode(failure: unknown): PurgeCode | null {
  const message = failureMessage(failure);
  if (message == null) return null;
  const colon = message.indexOf(':');
  if (colon < 0) return null;
  const head = message.slice(0, colon);
  return isPurgeCode(head) ? head : null;
}

/** The backend's own sentence after "CODE: ", or null when the failure is no purge refusal. */
export function purgeRefusalSentence(failure: unknown): string | null {
  const message = failureMessage(failure);
  if (message == null) return null;
  const sep = message.indexOf(': ');
  if (sep < 0) return null;
  return isPurgeCode(message.slice(0, sep)) ? message.slice(sep + 2) : null;
}

// ---- Authority -----------------------------------------------------------

/** The one pipeline role that holds deletion. */
export const PURGE_ROLES: readonly AppRole[] = ['owner'];

/** The same list, for copy that names the holders. */
export const DELETION_HOLDERS: readonly AppRole[] = PURGE_ROLES;

/** Only a real pipeline role in `PURGE_ROLES`; a partner has none and may not. */
export function mayPurge(role: AppRole | null | undefined): boolean {
  return role != null && PURGE_ROLES.includes(role);
}

// ---- The procedures (arguments are resolved by name: a wire contract) ------

export const DELETE_PROJECT_FN = 'delete_project';
export const DELETE_PROJECT_ARGS = { projectId: 'p_project_id', confirmSlug: 'p_confirm_slug' } as const;
export const DELETE_BRIEF_DRAFT_FN = 'delete_brief_draft';
export const DELETE_BRIEF_DRAFT_ARGS = { briefId: 'p_brief_id' } as const;

// ---- Counts ----------------------------------------------------------------

/** What a project deletion takes; the keys are the tombstone's detail keys, so the dialog and the record share one vocabulary. */
export interface DeletionCounts {
  readonly briefs: number;
  readonly brief_assets: number;
  readonly brief_amendments: number;
  readonly transitions: number;
  readonly internal_tests: number;
  readonly qa_reports: number;
  readonly release_handoffs: number;
}

export type DeletionCountKey = keyof DeletionCounts;

export const NO_DELETION_COUNTS: DeletionCounts = {
  briefs: 0,
  brief_assets: 0,
  brief_amendments: 0,
  transitions: 0,
  internal_tests: 0,
  qa_reports: 0,
  release_handoffs: 0,
};

/** The project dialog's lines in display order: documents, then history, then imported evidence. */
export const DELETION_ROWS: readonly { readonly key: DeletionCountKey; readonly singular: string; readonly plural: string }[] = [
  { key: 'briefs', singular: 'brief version', plural: 'brief versions' },
  { key: 'brief_assets', singular: 'brief asset', plural: 'brief assets' },
  { key: 'brief_amendments', singular: 'amendment', plural: 'amendments' },
  { key: 'transitions', singular: 'stage transition', plural: 'stage transitions' },
  { key: 'internal_tests', singular: 'internal test run', plural: 'internal test runs' },
  { key: 'qa_reports', singular: 'QA run', plural: 'QA runs' },
  { key: 'release_handoffs', singular: 'handoff pack', plural: 'handoff packs' },
];

export function countTotal(counts: DeletionCounts): number {
  return DELETION_ROWS.reduce((sum, { key }) => sum + counts[key], 0);
}

/** What a client deletion takes; `paid_payments` is a subset of `payments`, and unlinked projects stay. */
export interface ClientDeletionCounts {
  readonly interactions: number;
  readonly files: number;
  readonly payments: number;
  readonly paid_payments: number;
  readonly change_orders: number;
  readonly projects_unlinked: number;
}

export const NO_CLIENT_DELETION_COUNTS: ClientDeletionCounts = {
  interactions: 0,
  files: 0,
  payments: 0,
  paid_payments: 0,
  change_orders: 0,
  projects_unlinked: 0,
};

/** The rows that actually go: projects are unlinked, not deleted, and paid payments are already counted. */
export function clientCountTotal(counts: ClientDeletionCounts): number {
  return counts.interactions + counts.files + counts.payments + counts.change_orders;
}

// ---- Failures --------------------------------------------------------------

/** The one shape of a deletion failure, live or demo, refusal or not. */
export interface PurgeFailure {
  /** Null when the failure is no purge refusal at all (a network drop, a 42501). */
  readonly code: PurgeCode | null;
  /** The most specific sentence available. */
  readonly message: string;
  readonly hint: string | null;
}

function failureHint(failure: unknown): string | null {
  if (failure == null || typeof failure !== 'object') return null;
  const hint = (failure as { hint?: unknown }).hint;
  return typeof hint === 'string' && hint !== '' ? hint : null;
}

/** Any failure as a `PurgeFailure`, preferring the database's sentence, which names the role, the slug and the version. */
export function describePurgeFailure(failure: unknown): PurgeFailure {
  const hint = failureHint(failure);
  const code = parsePurgeCode(failure);
  if (code !== null) return { code, message: purgeRefusalSentence(failure) ?? PURGE_MESSAGES[code], hint };
  const message = failureMessage(failure);
  return { code: null, message: message != null && message.trim() !== '' ? message : 'The deletion did not go through.', hint };
}

// ---- Predictions -----------------------------------------------------------

export type PurgePrediction = { readonly ok: true; readonly code: null } | { readonly ok: false; readonly code: PurgeCode };

/** Who asks; `role` null means no profile or an inactive one, the database's own conflation. */
export interface PurgeIdentity {
  readonly authenticated: boolean;
  readonly role: AppRole | null;
}

export interface PurgeProject {
  readonly slug: string;
}

export interface PurgeBrief {
  readonly status: 'draft' | 'signed' | 'amended';
}

const PURGE_OK: PurgePrediction = { ok: true, code: null };
const refused = (code: PurgeCode): PurgePrediction => ({ ok: false, code });

function identityRefusal(who: PurgeIdentity): PurgePrediction | null {
  if (!who.authenticated) return refused('PURGE_NOT_AUTHENTICATED');
  if (who.role === null) return refused('PURGE_INACTIVE');
  if (!mayPurge(who.role)) return refused('PURGE_NOT_OWNER');
  return null;
}

/** The slug is trimmed on the caller's side and compared exactly, as the database compares. */
export function predictProjectPurge(who: PurgeIdentity, project: PurgeProject | null, typedSlug: string): PurgePrediction {
  const identity = identityRefusal(who);
  if (identity) return identity;
  if (project === null) return refused('PURGE_NOT_FOUND');
  if (typedSlug.trim() !== project.slug) return refused('PURGE_SLUG_MISMATCH');
  return PURGE_OK;
}

export function predictBriefPurge(who: PurgeIdentity, brief: PurgeBrief | null): PurgePrediction {
  const identity = identityRefusal(who);
  if (identity) return identity;
  if (brief === null) return refused('PURGE_NOT_FOUND');
  if (brief.status !== 'draft') return refused('PURGE_BRIEF_NOT_DRAFT');
  return PURGE_OK;
}
