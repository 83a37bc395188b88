// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import type { AppRoleName, ProfileRow } from '@/lib/supabase';
import { parseTriggerRefusal } from './errors';
import { setProfileActive, setProfileRole } from './profiles';

const client = createDemoClient();
beforeEach(() => resetDemoStore());

const OWNER = ID.ownerProfile;
const ownerRow = () => demoState().profiles.find((p) => p.id === OWNER)!;
function addProfile(over: Partial<ProfileRow>): ProfileRow {
  const row = { ...ownerRow(), id: 'p-second', display_name: 'Second', email: 'second@studio.test', ...over };
  demoState().profiles.push(row);
  return row;
}

const LAST_OWNER =
  'LAST_ACTIVE_OWNER: This workspace would be left with no active owner. Promote somebody first. (Maya Orr is the only active owner.)';

describe('the lockout guard', () => {
  it.each<[string, () => void, () => Promise<ProfileRow>, string | null]>([
    ['the only active owner deactivating themselves', () => {}, () => setProfileActive(client, OWNER, false), 'LAST_ACTIVE_OWNER'],
    ['the only active owner becoming a cm', () => {}, () => setProfileRole(client, OWNER, 'cm'), 'LAST_ACTIVE_OWNER'],
    ['an owner stepping down beside a second active owner', () => void addProfile({ role: 'owner', active: true }), () => setProfileRole(client, OWNER, 'cm'), null],
    ['an owner stepping down beside an inactive owner', () => void addProfile({ role: 'owner', active: false }), () => setProfileActive(client, OWNER, false), 'LAST_ACTIVE_OWNER'],
    ['an inactive owner demoted', () => void addProfile({ role: 'owner', active: false }), () => setProfileRole(client, 'p-second', 'dev'), null],
    ['the owner staying owner', () => {}, () => setProfileRole(client, OWNER, 'owner'), null],
    ['a cm deactivated', () => {}, () => setProfileActive(client, ID.cmProfile, false), null],
    ['anyone promoted', () => {}, () => setProfileRole(client, ID.partnerProfile, 'owner'), null],
  ])('%s', async (_name, setup, write, refusal) => {
    setup();
    const before = structuredClone(demoState().profiles);
    const outcome = await write().catch((error: unknown) => error);
    if (refusal === null) {
      expect(demoState().profiles).toContain(outcome);
      return;
    }
    expect(outcome).toMatchObject({ refusal: 'ROLE', hint: 'Promote another profile to an active owner first — the same hint 0004’s lockout guard raises.' });
    expect(parseTriggerRefusal(outcome)).toBe(refusal);
    expect((outcome as Error).message).toBe(LAST_OWNER);
    expect(demoState().profiles).toEqual(before);
  });

  it('replaces the row, restamped, and writes no audit row', async () => {
    const before = ownerRow();
    const audit = demoState().auditLog.length;
    const cm = await setProfileRole(client, ID.cmProfile, 'dev');
    expect(cm).toMatchObject({ id: ID.cmProfile, role: 'dev' });
    expect(demoState().profiles.find((p) => p.id === ID.cmProfile)).toBe(cm);
    expect(ownerRow()).toBe(before);
    expect(demoState().auditLog).toHaveLength(audit);
  });
});

describe('who may write a profile', () => {
  it.each<AppRoleName>(['dev', 'cm', 'partner'])('a %s is refused before the directory is read, even for a missing id', async (role) => {
    client.demo.setActingRole(role);
    const read = vi.spyOn(client.db, 'listProfiles');
    const failure = await setProfileActive(client, 'no-such-profile', false).catch((error: unknown) => error);
    expect(failure).toMatchObject({
      refusal: 'ROLE',
      message: `PROFILE_PRIVILEGED_COLUMN: a ${role} may not change somebody’s role or turn their profile on and off`,
      hint: 'Migration 0004’s profiles_guard_privileged_columns() trigger is the enforcement; this is the prediction. Ask the owner.',
    });
    expect(parseTriggerRefusal(failure)).toBe('PROFILE_PRIVILEGED_COLUMN');
    expect(read).not.toHaveBeenCalled();
  });

  it('answers NOT_FOUND for the owner naming nobody', async () => {
    await expect(setProfileRole(client, 'ghost', 'qa')).rejects.toMatchObject({ refusal: 'NOT_FOUND', message: 'No profile with id ghost.', hint: null });
  });
});
