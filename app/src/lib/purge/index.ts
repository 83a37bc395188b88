/**
 * The deletion procedures' refusal vocabulary and its reader. Owner deletion
 * is the one door in the append-only wall; the backend's `delete_project` and
 * `delete_brief_draft` decide, and refuse with "PURGE_CODE: sentence".
 */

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
