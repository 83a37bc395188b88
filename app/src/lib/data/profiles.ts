// The two privileged profile writes, both the owner's. The backend decides
// through its owner-only update policy and its guard trigger; this predicts
// them, never more strictly, because demo mode has neither. Both refusals
// carry the trigger's token at the head of the message, so the live 42501 and
// the prediction read the same through `parseTriggerRefusal`.
import { demoState } from '@/lib/demo/state';
import type { AppRoleName, ProfileRow, TolvaranClient } from '@/lib/supabase';
import { DataRefusal, DB_TRIGGER_MESSAGES } from './errors';
import { isDemo, replaceById, requireActor, requireRaw, row, settle } from './internal';

export const PROFILE_WRITE_ROLES: readonly AppRoleName[] = ['owner'];

type ProfilePatch = Pick<ProfileRow, 'role'> | Pick<ProfileRow, 'active'>;

const isActiveOwner = (profile: Pick<ProfileRow, 'role' | 'active'>) => profile.role === 'owner' && profile.active;

async function writeProfile(client: TolvaranClient, profileId: string, patch: ProfilePatch): Promise<ProfileRow> {
  const actor = await requireActor(client);
  if (!PROFILE_WRITE_ROLES.includes(actor.role)) {
    throw new DataRefusal(
      'ROLE',
      `PROFILE_PRIVILEGED_COLUMN: a ${actor.role} may not change somebody’s role or turn their profile on and off`,
      'Migration 0004’s profiles_guard_privileged_columns() trigger is the enforcement; this is the prediction. Ask the owner.',
    );
  }
  // The target and the owner census come from one read.
  const directory = await client.db.listProfiles();
  const target = directory.find((profile) => profile.id === profileId);
  if (target === undefined) throw new DataRefusal('NOT_FOUND', `No profile with id ${profileId}.`);
  // The lockout guard looks at the row as it would be after the write.
  const wouldStop = isActiveOwner(target) && !isActiveOwner({ ...target, ...patch });
  if (wouldStop && !directory.some((profile) => profile.id !== profileId && isActiveOwner(profile))) {
    throw new DataRefusal(
      'ROLE',
      `LAST_ACTIVE_OWNER: ${DB_TRIGGER_MESSAGES.LAST_ACTIVE_OWNER} (${target.display_name} is the only active owner.)`,
      'Promote another profile to an active owner first — the same hint 0004’s lockout guard raises.',
    );
  }
  if (!isDemo(client)) {
    return row<ProfileRow>(requireRaw(client).from('profiles').update(patch).eq('id', profileId).select().single());
  }
  return settle(replaceById(demoState().profiles, profileId, patch, 'profile'));
}

/** Turns a profile on or off; deactivation closes the app and the backend to that account. */
export function setProfileActive(client: TolvaranClient, profileId: string, active: boolean): Promise<ProfileRow> {
  return writeProfile(client, profileId, { active });
}

export function setProfileRole(client: TolvaranClient, profileId: string, role: AppRoleName): Promise<ProfileRow> {
  return writeProfile(client, profileId, { role });
}
