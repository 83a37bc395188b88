// The closed failure vocabularies of sign-in and password recovery, with the
// sentences the forms print. The service's own text is never shown.

export type AuthFailureCode = 'invalid_credentials' | 'no_profile' | 'inactive_profile' | 'network' | 'unknown';

/** What the sign-in form prints; it never says which half of the credentials was wrong. */
export const AUTH_MESSAGES: Readonly<Record<AuthFailureCode, string>> = {
  invalid_credentials: 'That email and password do not match an account.',
  no_profile: 'You have an account but no profile in this workspace. Ask the owner to add you.',
  inactive_profile: 'Your profile is not active yet. Ask the owner to activate it.',
  network: 'Could not reach the backend. Check your connection and try again.',
  unknown: 'Sign-in failed. Try again, and tell the owner if it keeps happening.',
};

export class AuthFailure extends Error {
  override readonly name = 'AuthFailure';
  readonly code: AuthFailureCode;

  constructor(code: AuthFailureCode, message: string = AUTH_MESSAGES[code]) {
    super(message);
    this.code = code;
  }
}

/** The hosted auth service's default minimum; the project sets no other. */
export const MIN_PASSWORD_LENGTH = 6;
/** The service's floor between two recovery mails to one address. */
export const RECOVERY_EMAIL_INTERVAL_SECONDS = 60;
/** How long a recovery token stays good. */
export const RECOVERY_LINK_TTL_MINUTES = 60;

export type RecoveryFailureCode =
  | 'rate_limited'
  | 'invalid_code'
  | 'expired_code'
  | 'weak_password'
  | 'same_password'
  | 'not_verified'
  | 'network'
  | 'unknown';

export const RECOVERY_MESSAGES: Readonly<Record<RecoveryFailureCode, string>> = {
  rate_limited: `Too soon. Supabase allows one recovery message every ${RECOVERY_EMAIL_INTERVAL_SECONDS} seconds per address — wait a moment, then ask again.`,
  invalid_code: 'That code or link did not match. Copy the whole link out of the newest message and paste it again.',
  expired_code: `That code or link has expired — they last about ${RECOVERY_LINK_TTL_MINUTES} minutes. Go back and ask for a new one.`,
  weak_password: `That password is too short. Use at least ${MIN_PASSWORD_LENGTH} characters.`,
  same_password: 'That is the password you already have. Choose a different one.',
  not_verified: 'The recovery session is gone. Go back and verify your code or link again.',
  network: 'Could not reach the backend. Check your connection and try again.',
  unknown: 'Password recovery failed. Try again, and tell the owner if it keeps happening.',
};

export class RecoveryFailure extends Error {
  override readonly name = 'RecoveryFailure';
  readonly code: RecoveryFailureCode;

  constructor(code: RecoveryFailureCode) {
    super(RECOVERY_MESSAGES[code]);
    this.code = code;
  }
}

/** An auth error as the backend client reports it. */
export interface BackendAuthError {
  readonly message: string;
  readonly status?: number;
  readonly code?: string;
}

// The client library publishes its error codes as a closed list, so they are
// tried first; message text carries no compatibility promise and comes last.
const RECOVERY_CODE_BY_ERROR_CODE: Readonly<Record<string, RecoveryFailureCode>> = {
  over_email_send_rate_limit: 'rate_limited',
  over_request_rate_limit: 'rate_limited',
  over_sms_send_rate_limit: 'rate_limited',
  otp_expired: 'expired_code',
  flow_state_expired: 'expired_code',
  session_expired: 'expired_code',
  weak_password: 'weak_password',
  same_password: 'same_password',
  otp_disabled: 'invalid_code',
  validation_failed: 'invalid_code',
  bad_json: 'invalid_code',
  session_not_found: 'not_verified',
  bad_jwt: 'not_verified',
  no_authorization: 'not_verified',
};

function recoveryCodeFromStatus(status: number | undefined): RecoveryFailureCode | null {
  if (status === 429) return 'rate_limited';
  if (status === 401 || status === 403) return 'not_verified';
  if (status === 400 || status === 404 || status === 422) return 'invalid_code';
  return null;
}

function recoveryCodeFromMessage(message: string): RecoveryFailureCode | null {
  const text = message.toLowerCase();
  if (text.includes('expired')) return 'expired_code';
  if (text.includes('rate limit') || text.includes('too many')) return 'rate_limited';
  if (/session (is )?missing/.test(text)) return 'not_verified';
  if (text.includes('password') && ['short', 'weak', 'characters'].some((word) => text.includes(word))) {
    return 'weak_password';
  }
  return null;
}

/** Classifies an error answer of the auth service into the recovery vocabulary. */
export function recoveryFailureFrom(
  error: BackendAuthError | null | undefined,
  fallback: RecoveryFailureCode = 'unknown',
): RecoveryFailure {
  if (!error) return new RecoveryFailure(fallback);
  const byCode =
    error.code && Object.hasOwn(RECOVERY_CODE_BY_ERROR_CODE, error.code) ? RECOVERY_CODE_BY_ERROR_CODE[error.code] : null;
  const code =
    byCode ??
    recoveryCodeFromStatus(error.status) ??
    recoveryCodeFromMessage(error.message ?? '') ??
    fallback;
  return new RecoveryFailure(code);
}

const TRANSPORT_WORDS = ['fetch', 'network', 'econn', 'timeout', 'offline'];

/** True when a thrown value reads as a transport failure (fetch, network, timeout, offline). */
export function isTransportFailure(thrown: unknown): boolean {
  const text = (thrown instanceof Error ? thrown.message : String(thrown)).toLowerCase();
  return TRANSPORT_WORDS.some((word) => text.includes(word));
}

/** Classifies a thrown failure (not an error answer) of a recovery call. */
export function recoveryFailureFromThrown(thrown: unknown): RecoveryFailure {
  if (thrown instanceof RecoveryFailure) return thrown;
  return new RecoveryFailure(isTransportFailure(thrown) ? 'network' : 'unknown');
}
