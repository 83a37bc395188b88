// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { RecoveryFailure, RECOVERY_MESSAGES, recoveryFailureFrom, recoveryFailureFromThrown, type BackendAuthError, type RecoveryFailureCode } from './failures';

describe('recoveryFailureFrom', () => {
  const cases: [string, BackendAuthError | null, RecoveryFailureCode | undefined, RecoveryFailureCode][] = [
    ['no error takes the fallback', null, 'invalid_code', 'invalid_code'],
    ['no error and no fallback is unknown', null, undefined, 'unknown'],
    ['email send limit', { message: 'x', code: 'over_email_send_rate_limit' }, undefined, 'rate_limited'],
    ['request limit', { message: 'x', code: 'over_request_rate_limit' }, undefined, 'rate_limited'],
    ['sms limit', { message: 'x', code: 'over_sms_send_rate_limit' }, undefined, 'rate_limited'],
    ['the code wins over the status', { message: 'x', code: 'otp_expired', status: 400 }, undefined, 'expired_code'],
    ['flow state expired', { message: 'x', code: 'flow_state_expired' }, undefined, 'expired_code'],
    ['session expired', { message: 'x', code: 'session_expired' }, undefined, 'expired_code'],
    ['weak password code', { message: 'x', code: 'weak_password', status: 422 }, undefined, 'weak_password'],
    ['same password', { message: 'x', code: 'same_password', status: 422 }, undefined, 'same_password'],
    ['otp disabled', { message: 'x', code: 'otp_disabled' }, undefined, 'invalid_code'],
    ['validation failed', { message: 'x', code: 'validation_failed' }, undefined, 'invalid_code'],
    ['bad json', { message: 'x', code: 'bad_json' }, undefined, 'invalid_code'],
    ['session not found', { message: 'x', code: 'session_not_found' }, undefined, 'not_verified'],
    ['bad jwt', { message: 'x', code: 'bad_jwt' }, undefined, 'not_verified'],
    ['no authorization', { message: 'x', code: 'no_authorization' }, undefined, 'not_verified'],
    ['an unlisted code falls to the status', { message: 'x', code: 'something_new', status: 429 }, undefined, 'rate_limited'],
    ['401', { message: 'x', status: 401 }, undefined, 'not_verified'],
    ['403', { message: 'x', status: 403 }, undefined, 'not_verified'],
    ['400', { message: 'x', status: 400 }, 'unknown', 'invalid_code'],
    ['404', { message: 'x', status: 404 }, undefined, 'invalid_code'],
    ['422', { message: 'x', status: 422 }, undefined, 'invalid_code'],
    ['the status wins over the message', { message: 'Token has expired', status: 400 }, undefined, 'invalid_code'],
    ['expired text', { message: 'Link EXPIRED' }, undefined, 'expired_code'],
    ['rate limit text', { message: 'Rate limit reached' }, undefined, 'rate_limited'],
    ['too many text', { message: 'Too many requests' }, undefined, 'rate_limited'],
    ['session missing text', { message: 'Auth session missing!' }, undefined, 'not_verified'],
    ['session is missing text', { message: 'The session is missing' }, undefined, 'not_verified'],
    ['short password text', { message: 'Password is too short' }, undefined, 'weak_password'],
    ['password characters text', { message: 'Password should be at least 6 characters' }, undefined, 'weak_password'],
    ['"weak" without "password" is not weak_password', { message: 'weak signal' }, 'invalid_code', 'invalid_code'],
    ['status 0 with a fetch message is not a network failure here', { message: 'Failed to fetch', status: 0 }, undefined, 'unknown'],
    ['a code inherited from the object prototype is no code', { message: 'x', code: 'toString' }, 'invalid_code', 'invalid_code'],
  ];

  it.each(cases)('%s', (_name, error, fallback, expected) => {
    const failure = recoveryFailureFrom(error, fallback);
    expect(failure).toBeInstanceOf(RecoveryFailure);
    expect(failure.name).toBe('RecoveryFailure');
    expect(failure.code).toBe(expected);
    expect(failure.message).toBe(RECOVERY_MESSAGES[expected]);
  });
});

describe('thrown recovery failures', () => {
  it.each([
    [new TypeError('Failed to fetch'), 'network'],
    [new Error('NetworkError when attempting to fetch resource.'), 'network'],
    [new Error('connect ECONNREFUSED 127.0.0.1:54321'), 'network'],
    [new Error('The operation timed out: TIMEOUT'), 'network'],
    ['browser is offline', 'network'],
    [new Error('Unexpected token < in JSON'), 'unknown'],
    [42, 'unknown'],
  ] as const)('%s is %s', (thrown, code) => {
    expect(recoveryFailureFromThrown(thrown).code).toBe(code);
  });

  it('passes a recovery failure through unchanged', () => {
    const original = new RecoveryFailure('same_password');
    expect(recoveryFailureFromThrown(original)).toBe(original);
  });

  it('prints the sentences with their constants', () => {
    expect(RECOVERY_MESSAGES.rate_limited).toBe(
      'Too soon. Supabase allows one recovery message every 60 seconds per address — wait a moment, then ask again.',
    );
    expect(RECOVERY_MESSAGES.expired_code).toBe(
      'That code or link has expired — they last about 60 minutes. Go back and ask for a new one.',
    );
    expect(RECOVERY_MESSAGES.weak_password).toBe('That password is too short. Use at least 6 characters.');
  });
});
