// The live authentication surface over the hosted backend's client library.
import { createClient, isAuthRetryableFetchError, type SupabaseClient, type User } from '@supabase/supabase-js';
import {
  AuthFailure,
  isTransportFailure,
  MIN_PASSWORD_LENGTH,
  RecoveryFailure,
  recoveryFailureFrom,
  recoveryFailureFromThrown,
  type BackendAuthError,
  type RecoveryFailureCode,
} from './failures';
import type { ProfileRow } from './rows';
import type { AppSession, AuthStateListener, AuthSurface, RecoveryChallenge, RecoveryTicket } from './types';

/** The recovery client's own storage key, never shared with the main session. */
export const RECOVERY_STORAGE_KEY = 'tolvaran-plim-recovery';

export interface LiveAuthOptions {
  /** Builds the recovery client; given so tests can point it at their backend. */
  readonly createRecoveryClient: () => SupabaseClient;
}

/** The recovery client's settings: implicit flow, memory only, no refresh. */
export function recoveryClientFor(url: string, anonKey: string, fetchImpl?: typeof fetch): SupabaseClient {
  return createClient(url, anonKey, {
    auth: {
      // With PKCE the mailed link becomes a code exchange that needs a redirect
      // and a verifier; the implicit flow keeps a plain token hash in it.
      flowType: 'implicit',
      // A recovery session is a 60-minute key to an account: it must not
      // outlive the window, let alone reach disk.
      persistSession: false,
      autoRefreshToken: false,
      detectSessionInUrl: false,
      storageKey: RECOVERY_STORAGE_KEY,
    },
    ...(fetchImpl ? { global: { fetch: fetchImpl } } : {}),
  });
}

/** The library reports a transport failure it caught as an error answer of this kind. */
function isTransportAnswer(error: unknown): boolean {
  return isAuthRetryableFetchError(error) && isTransportFailure(error);
}

export function createLiveAuth(raw: SupabaseClient, options: LiveAuthOptions): AuthSurface {
  let recovery: SupabaseClient | null = null;

  function recoveryClient(): SupabaseClient {
    recovery ??= options.createRecoveryClient();
    return recovery;
  }

  async function resolveProfile(user: User, email: string): Promise<AppSession> {
    const { data, error } = await raw.from('profiles').select('*').eq('id', user.id).maybeSingle();
    if (error) throw new AuthFailure('unknown', error.message);
    const profile = data as ProfileRow | null;
    if (!profile) throw new AuthFailure('no_profile');
    if (!profile.active) throw new AuthFailure('inactive_profile');
    return { userId: user.id, email, profile };
  }

  async function sessionFor(user: User | null | undefined): Promise<AppSession | null> {
    if (!user) return null;
    try {
      return await resolveProfile(user, user.email ?? '');
    } catch {
      return null;
    }
  }

  function recoveryFailureOfAnswer(error: BackendAuthError, fallback: RecoveryFailureCode): RecoveryFailure {
    return isTransportAnswer(error) ? new RecoveryFailure('network') : recoveryFailureFrom(error, fallback);
  }

  return {
    async getSession() {
      try {
        const { data } = await raw.auth.getSession();
        return await sessionFor(data.session?.user);
      } catch {
        return null;
      }
    },

    async signIn(email, password) {
      let user: User | null;
      try {
        const { data, error } = await raw.auth.signInWithPassword({ email, password });
        if (error) {
          if (isTransportAnswer(error)) throw new AuthFailure('network');
          throw new AuthFailure(error.message.toLowerCase().includes('invalid') ? 'invalid_credentials' : 'unknown');
        }
        user = data.user;
      } catch (thrown) {
        if (thrown instanceof AuthFailure) throw thrown;
        throw new AuthFailure(isTransportFailure(thrown) ? 'network' : 'unknown');
      }
      if (!user) throw new AuthFailure('unknown');
      try {
        return await resolveProfile(user, user.email || email);
      } catch (failure) {
        // An account that may not use the workspace keeps no refreshing
        // session on this machine.
        if (failure instanceof AuthFailure && (failure.code === 'no_profile' || failure.code === 'inactive_profile')) {
          await raw.auth.signOut({ scope: 'local' }).catch(() => undefined);
        }
        throw failure;
      }
    },

    async signOut() {
      const { error } = await raw.auth.signOut();
      // When the backend cannot be told, this machine is still signed out.
      if (error) await raw.auth.signOut({ scope: 'local' }).catch(() => undefined);
    },

    onAuthStateChange(listener: AuthStateListener) {
      let latest = 0;
      let subscribed = true;
      const { data } = raw.auth.onAuthStateChange((_event, session) => {
        const ticket = ++latest;
        const deliver = (value: AppSession | null) => {
          // A slow profile read never overwrites a later event's answer.
          if (subscribed && ticket === latest) listener(value);
        };
        if (!session?.user) {
          deliver(null);
          return;
        }
        const user = session.user;
        // Deferred: the library runs this callback under its session lock,
        // and the profile read needs that lock for its access token.
        setTimeout(() => {
          void sessionFor(user).then(deliver);
        }, 0);
      });
      return () => {
        subscribed = false;
        data.subscription.unsubscribe();
      };
    },

    async requestPasswordReset(email) {
      try {
        const { error } = await recoveryClient().auth.resetPasswordForEmail(email.trim());
        if (error) throw recoveryFailureOfAnswer(error, 'unknown');
        return null;
      } catch (thrown) {
        throw recoveryFailureFromThrown(thrown);
      }
    },

    async verifyRecovery(challenge: RecoveryChallenge): Promise<RecoveryTicket> {
      const tokenHash = challenge.tokenHash?.trim() ?? '';
      const code = challenge.code?.trim() ?? '';
      const email = challenge.email?.trim() ?? '';
      if (tokenHash === '' && code === '') throw new RecoveryFailure('invalid_code');
      try {
        const client = recoveryClient();
        const { data, error } =
          tokenHash !== ''
            ? await client.auth.verifyOtp({ token_hash: tokenHash, type: 'recovery' })
            : await client.auth.verifyOtp({ email, token: code, type: 'recovery' });
        if (error) throw recoveryFailureOfAnswer(error, 'invalid_code');
        // Accepted, but not as a sign-in.
        if (!data.session) throw new RecoveryFailure('invalid_code');
        return { email: data.user?.email || email };
      } catch (thrown) {
        throw recoveryFailureFromThrown(thrown);
      }
    },

    async updatePassword(newPassword) {
      const client = recovery;
      if (!client) throw new RecoveryFailure('not_verified');
      if ([...newPassword].length < MIN_PASSWORD_LENGTH) throw new RecoveryFailure('weak_password');
      try {
        const { error } = await client.auth.updateUser({ password: newPassword });
        if (error) throw recoveryFailureOfAnswer(error, 'unknown');
      } catch (thrown) {
        throw recoveryFailureFromThrown(thrown);
      }
      // Local scope only: the account's sessions on other machines stay.
      await client.auth.signOut({ scope: 'local' }).catch(() => undefined);
      if (recovery === client) recovery = null;
    },

    async abandonRecovery() {
      const client = recovery;
      if (!client) return;
      recovery = null;
      // Local scope, as after a completed update; a failure leaves nothing
      // behind since the client is dropped and never persisted its session.
      await client.auth.signOut({ scope: 'local' }).catch(() => undefined);
    },
  };
}
