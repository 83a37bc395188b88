import { GATE_MESSAGES, GATE_SQLSTATE, type GateCode } from '@/lib/gates';
import { PURGE_MESSAGES, PURGE_SQLSTATE, type PurgeCode } from '@/lib/purge';

// How a write says no. Backend refusals arrive as "CODE: sentence" (SQL state
// P0001 for business refusals, 42501 for the walls triggers build); demo mode
// throws local classes shaped exactly like them so one parser and one
// rendering path serve both modes. A `DataRefusal` is the data layer refusing
// before the backend is asked; each code mirrors a backend rule that would
// refuse anyway, and none may be stricter than the rule it mirrors.

/** Every refusal code the data layer raises, each mirroring a constraint, index, trigger or policy of the backend. */
export const DATA_REFUSAL_CODES = [
  'NOT_AUTHENTICATED',
  'ROLE',
  'DRAFT_EXISTS',
  'DRAFT_MISSING',
  'NOT_A_DRAFT',
  'AMENDMENT_REQUIRED',
  'NO_SIGNED_BRIEF',
  'AMENDMENT_EMPTY',
  'LINT_FAILED',
  'SIGNER_MISMATCH',
  'STALE_WRITE',
  'MIME_NOT_ALLOWED',
  'FILE_TOO_LARGE',
  'EMPTY_FILE',
  'ASSET_SHAPE',
  'PASS_WITH_BLOCKERS',
  'HANDOFF_TRANSITION',
  'SUPERSEDE_UNAVAILABLE',
  'NOT_FOUND',
  'COMMISSION_ONE_SHAPE',
  'COMMISSION_RATE_RANGE',
  'PRICE_NEGATIVE',
  'CURRENCY_SHAPE',
  'METRICS_EMPTY',
  'AGREEMENT_LIVE_EXISTS',
  'AGREEMENT_FIELD_BLANK',
  'AGREEMENT_DOCUMENT_MISSING',
  'AGREEMENT_DOCUMENT_MIME',
  'AGREEMENT_DOCUMENT_TOO_LARGE',
  'AGREEMENT_DOCUMENT_SHA_SHAPE',
  'FIELD_BLANK',
  'AMOUNT_NEGATIVE',
  'STUDIO_CURRENCY_SHAPE',
  'CLIENT_STAGE_SHAPE',
  'RETAINER_DUE_DAY_RANGE',
  'RETAINER_PERIOD_SHAPE',
  'RETAINER_ALREADY_PAID',
  'INTERACTION_KIND_SHAPE',
  'COST_STATUS_SHAPE',
  'COST_CYCLE_SHAPE',
  'RATE_INVALID',
  'SLUG_SHAPE',
  'SLUG_TAKEN',
  'CATEGORY_MISSING',
  'CATEGORY_IN_USE',
  'ADD_ON_BAND_SHAPE',
  'FILE_PATH_SHAPE',
  'PAYMENT_KIND_SHAPE',
  'PAYMENT_STATUS_SHAPE',
  'PAYMENT_TIMESTAMP_SHAPE',
  'CHANGE_ORDER_STATUS_SHAPE',
  'CHANGE_ORDER_ACCEPTANCE_REQUIRED',
  'CHANGE_ORDER_SIGNATURE_REQUIRED',
  'SUBJECT_KIND_SHAPE',
  'CONTRACT_SUBJECT_MISSING',
  'EMPTY_TRANSCRIPT',
  'NO_PROPOSAL',
  'TEXT_TOO_LONG',
] as const;
export type DataRefusalCode = (typeof DATA_REFUSAL_CODES)[number];

/** The walls the backend's triggers build where row policies cannot see the old row; all raised with SQL state 42501. */
export const DB_TRIGGER_REFUSALS = [
  'APPEND_ONLY',
  'BRIEFS_IMMUTABLE',
  'BRIEFS_IMMUTABLE_IDENTITY',
  'BRIEFS_SIGNED_IMMUTABLE',
  'RELEASE_HANDOFF_IMMUTABLE',
  'RELEASE_HANDOFF_TRANSITION',
  'PROFILE_PRIVILEGED_COLUMN',
  'LAST_ACTIVE_OWNER',
  'PROJECT_COMMERCIAL_COLUMN',
] as const;
export type DbTriggerRefusal = (typeof DB_TRIGGER_REFUSALS)[number];

/** One sentence per trigger wall, for when all a screen holds is the parsed token. */
export const DB_TRIGGER_MESSAGES: Readonly<Record<DbTriggerRefusal, string>> = {
  APPEND_ONLY: 'This record is append-only. Nothing in the app can change it or remove it once it is written — add the next one instead.',
  BRIEFS_IMMUTABLE: 'That part of a brief cannot be edited after the fact.',
  BRIEFS_IMMUTABLE_IDENTITY: 'A brief keeps the project and the version it was written under. Those never move.',
  BRIEFS_SIGNED_IMMUTABLE: 'This brief is signed. A signed brief is not edited — it is amended, which produces a new version.',
  RELEASE_HANDOFF_IMMUTABLE: 'A release handoff records what was imported. Only its status may change.',
  RELEASE_HANDOFF_TRANSITION: 'Hand-over moves forward only: imported, then submitted, then accepted.',
  PROFILE_PRIVILEGED_COLUMN: 'Only an owner may change somebody’s role or turn their profile on and off.',
  LAST_ACTIVE_OWNER: 'This workspace would be left with no active owner. Promote somebody first.',
  PROJECT_COMMERCIAL_COLUMN: 'Only an owner or a Client Manager may set the referring partner, the client prices, the currency or the commission. Ask one of them to record the terms.',
};
/**
 * The agreement vocabulary: four caller checks, eight from the staff stored
 * procedures (P0001), three from the one-time-code path, three from the
 * agreements guard trigger (42501).
 */
export const AGREEMENT_CODES = [
  'AGR_NOT_AUTHENTICATED',
  'AGR_INACTIVE',
  'AGR_ROLE',
  'AGR_FORBIDDEN',
  'AGR_NOT_FOUND',
  'AGR_NOT_A_DRAFT',
  'AGR_ALREADY_SENT',
  'AGR_ALREADY_SIGNED',
  'AGR_VOIDED',
  'AGR_DOCUMENT_SHAPE',
  'AGR_TTL_RANGE',
  'AGR_NOT_SIGNABLE',
  'AGR_OTP_SHAPE',
  'AGR_OTP_TOO_SOON',
  'AGR_OTP_LOCKED',
  'AGR_STATE_RPC_ONLY',
  'AGR_FROZEN',
  'AGR_DOCUMENT_FROZEN',
] as const;
export type AgreementCode = (typeof AGREEMENT_CODES)[number];

export const AGREEMENT_MESSAGES: Readonly<Record<AgreementCode, string>> = {
  AGR_NOT_AUTHENTICATED: 'There is no signed-in user on this request. An agreement is moved by a person, and the anon key is not one.',
  AGR_INACTIVE: 'Your profile is missing or not active, so you are not a user of this app yet. An owner activates a profile.',
  AGR_ROLE: 'Only the owner or the Client Manager may move a client agreement. Ask one of them.',
  AGR_FORBIDDEN: 'Issuing a one-time code requires the signing server’s write secret, which this app does not hold — by design.',
  AGR_NOT_FOUND: 'No agreement with that id.',
  AGR_NOT_A_DRAFT: 'That agreement stopped being a draft while it was being sent.',
  AGR_ALREADY_SENT: 'This agreement has already left the studio. Rotate the link if it needs resending; supersede it if the terms changed.',
  AGR_ALREADY_SIGNED: 'This agreement is signed, and a signed document does not move again. Supersede it with a new version instead.',
  AGR_VOIDED: 'This agreement is void or declined — supersede it to issue new terms.',
  AGR_DOCUMENT_SHAPE: 'The document hash must be 64 lowercase hex characters — the SHA-256 of the attached PDF’s bytes, as the picker computed it.',
  AGR_TTL_RANGE: 'A signing link lives between 1 and 90 days.',
  AGR_NOT_SIGNABLE: 'The agreement is not in a state where that move makes sense — only one the client actually received can be declined or given a new link.',
  AGR_OTP_SHAPE: 'The one-time code material was malformed — a 64-character hex digest and an sms or email channel.',
  AGR_OTP_TOO_SOON: 'A code was issued less than a minute ago. Wait a moment before asking again.',
  AGR_OTP_LOCKED: 'This agreement is locked after too many failed or issued codes and needs a new link.',
  AGR_STATE_RPC_ONLY: 'The status, the link and the signing timestamps of an agreement move only through the agreement RPCs — nothing writes them directly.',
  AGR_FROZEN: 'This agreement left the studio, and its content is the document the client was sent. Supersede it to change the terms.',
  AGR_DOCUMENT_FROZEN: 'The document was frozen when this agreement was sent. The file the client was shown, and its hash, cannot be replaced — supersede the agreement to issue a different contract.',
};

/**
 * What the backend's public signing procedure returns (never raises) to the
 * separate signing web app. No screen here renders these; the list only keeps
 * the vocabulary in one place.
 */
export const AGREEMENT_PUBLIC_OUTCOMES = [
  'AGR_OK',
  'AGR_NOT_SIGNABLE',
  'AGR_ALREADY_SIGNED',
  'AGR_SIGNER_REQUIRED',
  'AGR_SIGNATURE_REQUIRED',
  'AGR_SIGNATURE_SHAPE',
  'AGR_SIGNATURE_TOO_LARGE',
  'AGR_OTP_REQUIRED',
  'AGR_OTP_EXPIRED',
  'AGR_OTP_INVALID',
  'AGR_OTP_LOCKED',
] as const;

export type AgreementPublicOutcome = (typeof AGREEMENT_PUBLIC_OUTCOMES)[number];

export const AGREEMENT_SQLSTATE = 'P0001';

/** The data layer refusing before the backend is asked, because it can see the answer locally. */
export class DataRefusal extends Error {
  override readonly name = 'DataRefusal';
  readonly refusal: DataRefusalCode;
  /** What would have to change for the write to be accepted. */
  readonly hint: string | null;

  constructor(refusal: DataRefusalCode, message: string, hint: string | null = null) {
    super(message);
    this.refusal = refusal;
    this.hint = hint;
  }
}

/** A demo gate refusal, shaped like the backend's raise: "GATE_CODE: sentence", SQL state P0001. */
export class GateRefusal extends Error {
  override readonly name = 'GateRefusal';
  readonly gate: GateCode;
  readonly code = GATE_SQLSTATE;
  readonly hint: string | null;

  constructor(gate: GateCode, sentence: string = GATE_MESSAGES[gate], hint: string | null = null) {
    super(`${gate}: ${sentence}`);
    this.gate = gate;
    this.hint = hint;
  }
}

/** A demo deletion refusal, shaped like the deletion procedures' raise. */
export class PurgeRefusal extends Error {
  override readonly name = 'PurgeRefusal';
  readonly purge: PurgeCode;
  readonly code = PURGE_SQLSTATE;
  readonly hint: string | null;

  constructor(purge: PurgeCode, sentence: string = PURGE_MESSAGES[purge], hint: string | null = null) {
    super(`${purge}: ${sentence}`);
    this.purge = purge;
    this.hint = hint;
  }
}

/** An agreement refusal raised by the agreement module's local predictions, shaped like the backend's raise. */
export class AgreementRefusal extends Error {
  override readonly name = 'AgreementRefusal';
  readonly agreement: AgreementCode;
  readonly code = AGREEMENT_SQLSTATE;
  readonly hint: string | null;

  constructor(agreement: AgreementCode, sentence: string = AGREEMENT_MESSAGES[agreement], hint: string | null = null) {
    super(`${agreement}: ${sentence}`);
    this.agreement = agreement;
    this.hint = hint;
  }
}

export function isDataRefusal(err: unknown, code?: DataRefusalCode): err is DataRefusal {
  return err instanceof DataRefusal && (code === undefined || err.refusal === code);
}

/**
 * The message of an error or of any object with a text `message`. A bare text
 * value is deliberately not read: these parsers look at raised errors only.
 */
export function raisedMessage(err: unknown): string | null {
  if (err instanceof Error) return err.message;
  if (err != null && typeof err === 'object') {
    const message = (err as { message?: unknown }).message;
    if (typeof message === 'string') return message;
  }
  return null;
}

// The first token, in declared order, that opens the message immediately
// followed by a colon; the colon keeps a shorter token from matching a longer one.
function headToken<T extends string>(tokens: readonly T[], err: unknown): T | null {
  const message = raisedMessage(err);
  if (message == null) return null;
  return tokens.find((t) => message.startsWith(`${t}:`)) ?? null;
}

/** The trigger wall at the head of an error's message, or null. */
export function parseTriggerRefusal(err: unknown): DbTriggerRefusal | null {
  return headToken(DB_TRIGGER_REFUSALS, err);
}

/** The agreement code at the head of an error's message, or null. */
export function parseAgreementRefusal(err: unknown): AgreementCode | null {
  return headToken(AGREEMENT_CODES, err);
}

/** What a screen says about a failed write: the error's own sentence, or the caller's fallback. */
export function failureSentence(err: unknown, fallback = 'Something went wrong.'): string {
  return err instanceof Error && err.message.trim() !== '' ? err.message : fallback;
}
