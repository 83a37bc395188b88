import { MIN_PASSWORD_LENGTH, RECOVERY_MESSAGES } from '@/lib/supabase';

// The pure half of password recovery: reading what the user pasted, the
// three-step machine and the password rules. No display, no backend calls.

export const RECOVERY_CODE_LENGTH = 6;

export type RecoverySecret = { kind: 'code'; code: string } | { kind: 'token_hash'; tokenHash: string };

export type RecoveryParseRefusal = 'empty' | 'link_without_token' | 'wrong_type' | 'digits_not_six' | 'unrecognised';

export const RECOVERY_PARSE_MESSAGES: Readonly<Record<RecoveryParseRefusal, string>> = {
  empty: 'Paste the reset link from the message, or type the 6-digit code.',
  link_without_token: 'That link carries no recovery token. Copy the whole link — including everything after the “?”.',
  wrong_type: 'That link is not a password-reset link. Use the one from the “Reset Password” message.',
  digits_not_six: `A recovery code is ${RECOVERY_CODE_LENGTH} digits. Check the message, or paste the reset link instead.`,
  unrecognised: 'That is neither a reset link nor a 6-digit code. Paste the whole link from the message.',
};

export type RecoveryParse = { ok: true; secret: RecoverySecret } | { ok: false; refusal: RecoveryParseRefusal };

const LINK_START = /^https?:\/\//i;
const LINK_PARAM = /[?#&](?:token_hash|token|type|access_token|refresh_token)=/;
// A key after any of ? # & and a value up to the next delimiter. Scanning
// rather than URL parsing: the secret may sit in the query, the fragment, or a
// query inside the fragment (a hash-routed page).
const PARAM = /[?#&]([A-Za-z_][A-Za-z0-9_]*)=([^?#&]*)/g;
const SIX_DIGITS = /^\d{6}$/;
const DIGITS = /^\d+$/;
// Optionally the auth service's PKCE prefix, which is itself made of these characters.
const BARE_TOKEN = /^(?:pkce_)?[A-Za-z0-9_-]{20,}$/;

function decode(value: string): string {
  try {
    return decodeURIComponent(value);
  } catch {
    return value;
  }
}

function linkParams(link: string): Map<string, string> {
  const params = new Map<string, string>();
  for (const m of link.matchAll(PARAM)) {
    const key = m[1]!;
    if (!params.has(key)) params.set(key, decode(m[2]!));
  }
  return params;
}

function asSecret(token: string): RecoverySecret {
  return SIX_DIGITS.test(token) ? { kind: 'code', code: token } : { kind: 'token_hash', tokenHash: token };
}

/**
 * Which verification the pasted text calls for. It never judges whether the
 * secret is good; that is the backend's answer.
 */
export function parseRecoverySecret(pasted: string): RecoveryParse {
  // Mail clients wrap long links; a link copied as two lines is still one link.
  const text = pasted.replace(/\s+/g, '');
  if (text === '') return { ok: false, refusal: 'empty' };

  if (LINK_START.test(text) || LINK_PARAM.test(text)) {
    const params = linkParams(text);
    const type = params.get('type');
    if (type !== undefined && type !== 'recovery') return { ok: false, refusal: 'wrong_type' };
    const token = params.has('token_hash') ? params.get('token_hash')! : (params.get('token') ?? '');
    if (token === '') return { ok: false, refusal: 'link_without_token' };
    return { ok: true, secret: asSecret(token) };
  }

  if (DIGITS.test(text)) {
    return SIX_DIGITS.test(text) ? { ok: true, secret: { kind: 'code', code: text } } : { ok: false, refusal: 'digits_not_six' };
  }

  // Every real token is hex or base64url and carries a digit; a typed
  // sentence stripped of its spaces usually does not.
  if (BARE_TOKEN.test(text) && /\d/.test(text)) return { ok: true, secret: { kind: 'token_hash', tokenHash: text } };

  return { ok: false, refusal: 'unrecognised' };
}

export type RecoveryStep = 'email' | 'secret' | 'password' | 'done' | 'cancelled';

export interface RecoveryFlowState {
  readonly step: RecoveryStep;
  /** The address the reset was asked for; after verification, the one the backend names. */
  readonly email: string;
  /** True exactly while a verified recovery session is open. */
  readonly verified: boolean;
}

export const RECOVERY_START: RecoveryFlowState = { step: 'email', email: '', verified: false };

export type RecoveryEvent =
  | { type: 'requested'; email: string }
  | { type: 'verified'; email: string }
  | { type: 'updated' }
  | { type: 'back' };

export const RECOVERY_STEP_COUNT = 3;

export function recoveryStepNumber(step: RecoveryStep): number | null {
  switch (step) {
    case 'email':
      return 1;
    case 'secret':
      return 2;
    case 'password':
      return 3;
    default:
      return null;
  }
}

/**
 * The step machine. A pair not listed leaves the state as it is, so a late
 * answer (verified after Back) is ignored and the password step cannot be
 * reached without verifying.
 */
export function recoveryReducer(state: RecoveryFlowState, event: RecoveryEvent): RecoveryFlowState {
  switch (state.step) {
    case 'email':
      if (event.type === 'requested') return { step: 'secret', email: event.email, verified: false };
      if (event.type === 'back') return { ...state, step: 'cancelled' };
      return state;
    case 'secret':
      if (event.type === 'verified') return { step: 'password', email: event.email, verified: true };
      if (event.type === 'back') return { step: 'email', email: state.email, verified: false };
      return state;
    case 'password':
      if (event.type === 'updated') return { ...state, step: 'done' };
      // Backing out abandons the recovery session: the flow verifies again.
      if (event.type === 'back') return { step: 'secret', email: state.email, verified: false };
      return state;
    default:
      return state;
  }
}

export const PASSWORD_RULE = `At least ${MIN_PASSWORD_LENGTH} characters — that is the minimum this Supabase project enforces. Nothing else is required, so make it long rather than clever.`;
export const PASSWORD_MISMATCH = 'The two entries do not match.';
export const EMAIL_SHAPE_MESSAGE = 'That does not look like an email address.';

export type RecoveryField = 'email' | 'secret' | 'password' | 'confirm';
export type RecoveryValues = Readonly<Record<RecoveryField, string>>;
export interface RecoveryFieldError {
  readonly field: RecoveryField;
  readonly message: string;
}

const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** Shape only: whether the address has an account is never the application's business. */
export function looksLikeEmail(text: string): boolean {
  return EMAIL_SHAPE.test(text.trim());
}

export function passwordProblem(password: string, confirmation: string): RecoveryFieldError | null {
  if (password.length < MIN_PASSWORD_LENGTH) return { field: 'password', message: RECOVERY_MESSAGES.weak_password };
  if (password !== confirmation) return { field: 'confirm', message: PASSWORD_MISMATCH };
  return null;
}
