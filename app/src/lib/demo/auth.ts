// The demo's authentication surface: the seeded accounts, any non-empty
// password until a demo recovery sets one, and recovery by code or link with
// the imaginary mail handed over through the demo surface.
// Runtime values come from the seam's own modules, not its index: the seam's
// client factory imports this store, and the index would be a cycle.
import { APP_ROLE_NAMES } from '@/lib/supabase/rows';
import { AUTH_MESSAGES, AuthFailure, MIN_PASSWORD_LENGTH, RecoveryFailure } from '@/lib/supabase/failures';
import type {
  AppRoleName,
  AppSession,
  AuthSurface,
  DemoRecoveryHint,
  DemoSurface,
  RecoveryChallenge,
  RecoveryTicket,
} from '@/lib/supabase';
import { DEMO_CM_EMAIL, DEMO_OWNER_EMAIL, DEMO_PARTNER_EMAIL } from './ids';
import { addAuthListener, currentSession, demoState, notifyAuthListeners, resetState } from './state';

/** Every role there is, in the switcher's order. */
export const DEMO_ROLES: readonly AppRoleName[] = APP_ROLE_NAMES;

/** The code the demo's imaginary recovery mail carries: obviously fake at a glance. */
export const DEMO_RECOVERY_CODE = '123456';

/** The token hash inside that mail's link: "demo" and 39 lower-case hex characters. */
export const DEMO_RECOVERY_TOKEN_HASH = 'demo0123456789abcdef0123456789abcdef012345a';

/** Shaped like the hosted auth service's confirmation link, on a host that is plainly no real project. */
export const DEMO_RECOVERY_LINK = `https://demo-project.supabase.invalid/auth/v1/verify?token=${DEMO_RECOVERY_TOKEN_HASH}&type=recovery&redirect_to=${encodeURIComponent('http://localhost:1420')}`;

const UNKNOWN_ACCOUNT_MESSAGE = `${AUTH_MESSAGES.invalid_credentials} In demo mode the seeded accounts are ${DEMO_OWNER_EMAIL}, ${DEMO_CM_EMAIL} and ${DEMO_PARTNER_EMAIL} — any password works.`;

function yieldOnce(): Promise<void> {
  return Promise.resolve();
}

function normaliseEmail(email: string | undefined): string {
  return (email ?? '').trim().toLowerCase();
}

function profileByEmail(address: string) {
  return demoState().profiles.find((profile) => (profile.email ?? '').toLowerCase() === address) ?? null;
}

async function signIn(email: string, password: string): Promise<AppSession> {
  await yieldOnce();
  const address = normaliseEmail(email);
  // A password is never trimmed.
  if (address === '' || password === '') throw new AuthFailure('invalid_credentials');
  const profile = profileByEmail(address);
  if (!profile) throw new AuthFailure('invalid_credentials', UNKNOWN_ACCOUNT_MESSAGE);
  const state = demoState();
  const set = state.passwords.get(profile.id);
  if (set !== undefined && set !== password) throw new AuthFailure('invalid_credentials');
  // The active flag is not consulted here: the periodic profile recheck signs
  // an inactive profile out, as it does in live mode.
  state.signedInId = profile.id;
  state.actingRole = profile.role;
  notifyAuthListeners();
  const session = currentSession();
  if (!session) throw new AuthFailure('unknown');
  return session;
}

async function requestPasswordReset(email: string): Promise<RecoveryTicket | null> {
  await yieldOnce();
  const address = normaliseEmail(email);
  // Never refuses and never says whether the address has an account; an
  // unknown address is refused at verify time, as the hosted service does.
  demoState().recovery = { email: address, profileId: profileByEmail(address)?.id ?? null, verifiedProfileId: null };
  return null;
}

async function verifyRecovery(challenge: RecoveryChallenge): Promise<RecoveryTicket> {
  await yieldOnce();
  const state = demoState();
  const recovery = state.recovery;
  if (!recovery) throw new RecoveryFailure('invalid_code');
  const tokenHash = (challenge.tokenHash ?? '').trim();
  const code = (challenge.code ?? '').trim();
  if (tokenHash !== '') {
    // The link path checks no address: the link itself names the account.
    if (tokenHash !== DEMO_RECOVERY_TOKEN_HASH) throw new RecoveryFailure('invalid_code');
  } else if (code !== '') {
    if (code !== DEMO_RECOVERY_CODE || normaliseEmail(challenge.email) !== recovery.email) {
      throw new RecoveryFailure('invalid_code');
    }
  } else {
    throw new RecoveryFailure('invalid_code');
  }
  const profile = recovery.profileId === null ? undefined : state.profiles.find((p) => p.id === recovery.profileId);
  if (!profile) throw new RecoveryFailure('invalid_code');
  recovery.verifiedProfileId = profile.id;
  // Nothing is published: a half-finished recovery is not a sign-in.
  return { email: profile.email ?? recovery.email };
}

async function updatePassword(newPassword: string): Promise<void> {
  await yieldOnce();
  const state = demoState();
  const profileId = state.recovery?.verifiedProfileId ?? null;
  if (profileId === null) throw new RecoveryFailure('not_verified');
  // The recovery stays verified, so a longer password can follow.
  if (newPassword.length < MIN_PASSWORD_LENGTH) throw new RecoveryFailure('weak_password');
  state.passwords.set(profileId, newPassword);
  // Single use, like the real token.
  state.recovery = null;
}

async function abandonRecovery(): Promise<void> {
  await yieldOnce();
  const state = demoState();
  // The request stands, so the same message can be verified again; only the
  // verification is given up.
  if (state.recovery?.verifiedProfileId) state.recovery = { ...state.recovery, verifiedProfileId: null };
}

export function createDemoAuthSurface(): AuthSurface {
  return {
    getSession: async () => {
      await yieldOnce();
      return currentSession();
    },
    signIn,
    signOut: async () => {
      await yieldOnce();
      // The acting role is left as it was.
      demoState().signedInId = null;
      notifyAuthListeners();
    },
    onAuthStateChange: (listener) => addAuthListener(listener),
    requestPasswordReset,
    verifyRecovery,
    updatePassword,
    abandonRecovery,
  };
}

export function createDemoSurface(): DemoSurface {
  return {
    setActingRole(role: AppRoleName) {
      demoState().actingRole = role;
      notifyAuthListeners();
    },
    roles: DEMO_ROLES,
    reset: resetState,
    lastRecovery(): DemoRecoveryHint | null {
      return demoState().recovery ? { code: DEMO_RECOVERY_CODE, link: DEMO_RECOVERY_LINK } : null;
    },
  };
}
