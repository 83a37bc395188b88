import { AUTH_MESSAGES, RECOVERY_MESSAGES } from '@/lib/supabase';

// Failures are recognised by name as well as by class, so a failure raised by
// another copy of the module (a test double, the demo store) reads the same.
function named(thrown: unknown, name: string): thrown is Error {
  return thrown instanceof Error && thrown.name === name;
}

export function isAuthFailure(thrown: unknown): thrown is Error {
  return named(thrown, 'AuthFailure');
}

export function isRecoveryFailure(thrown: unknown): thrown is Error {
  return named(thrown, 'RecoveryFailure');
}

/** The sentence a sign-in failure shows; never the service's own text. */
export function signInFailureSentence(thrown: unknown): string {
  return isAuthFailure(thrown) ? thrown.message : AUTH_MESSAGES.unknown;
}

export function recoveryFailureSentence(thrown: unknown): string {
  return isRecoveryFailure(thrown) ? thrown.message : RECOVERY_MESSAGES.unknown;
}
