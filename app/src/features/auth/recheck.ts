import { AUTH_MESSAGES, type AppSession, type ProfileRow, type TolvaranClient } from '@/lib/supabase';

/** The caller's standing in a profile listing that succeeded. */
export type ProfilePresence = 'active' | 'inactive' | 'missing';

export type RecheckSignOutReason = 'inactive' | 'missing';

export type RecheckVerdict =
  | { kind: 'keep' }
  | { kind: 'refresh'; session: AppSession }
  | { kind: 'sign-out'; reason: RecheckSignOutReason };

/** The longest a revoked profile stays signed in while the window stays open. */
export const PROFILE_RECHECK_INTERVAL_MS = 300_000;

export const RECHECK_SIGN_OUT_MESSAGES: Readonly<Record<RecheckSignOutReason, string>> = {
  inactive: AUTH_MESSAGES.inactive_profile,
  missing: AUTH_MESSAGES.no_profile,
};

export function profilePresence(listing: readonly ProfileRow[], userId: string): ProfilePresence {
  const row = listing.find((p) => p.id === userId);
  if (!row) return 'missing';
  return row.active === true ? 'active' : 'inactive';
}

/**
 * One re-resolve of the signed-in person's standing; never throws. The profile
 * listing decides presence, not getSession: the live getSession folds every
 * failure (a dropped connection included) into null, and nobody is signed out
 * on an answer the backend did not give. The backend's profile read policy
 * returns the caller's own row even when inactive, so a listing that succeeds
 * without it means the profile is gone.
 */
export async function recheckProfile(client: TolvaranClient, userId: string): Promise<RecheckVerdict> {
  let listing: readonly ProfileRow[];
  try {
    listing = await client.db.listProfiles();
  } catch {
    return { kind: 'keep' };
  }
  const presence = profilePresence(listing, userId);
  if (presence !== 'active') return { kind: 'sign-out', reason: presence };
  try {
    const session = await client.auth.getSession();
    return session ? { kind: 'refresh', session } : { kind: 'keep' };
  } catch {
    return { kind: 'keep' };
  }
}
