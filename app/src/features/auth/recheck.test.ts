// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { AppSession, ProfileRow, TolvaranClient } from '@/lib/supabase';
import { profilePresence, recheckProfile } from './recheck';

const profile = (id: string, active: boolean): ProfileRow => ({
  id,
  email: `${id}@studio.example`,
  display_name: id,
  role: 'dev',
  active,
  created_at: '2026-01-01T00:00:00Z',
  updated_at: '2026-01-01T00:00:00Z',
});
const session: AppSession = { userId: 'me', email: 'me@studio.example', profile: profile('me', true) };

function clientWith(listProfiles: () => Promise<readonly ProfileRow[]>, getSession: () => Promise<AppSession | null>) {
  return { mode: 'demo', auth: { getSession }, db: { listProfiles } } as unknown as TolvaranClient;
}

describe('profilePresence', () => {
  it('reads the caller’s standing off a listing', () => {
    expect(profilePresence([profile('x', true), profile('me', true)], 'me')).toBe('active');
    expect(profilePresence([profile('me', false)], 'me')).toBe('inactive');
    expect(profilePresence([profile('x', true)], 'me')).toBe('missing');
    expect(profilePresence([], 'me')).toBe('missing');
  });
});

describe('recheckProfile', () => {
  const offline = () => Promise.reject(new Error('Failed to fetch'));
  it.each<[string, () => Promise<readonly ProfileRow[]>, () => Promise<AppSession | null>, unknown]>([
    ['keeps the session when the listing fails', offline, async () => session, { kind: 'keep' }],
    ['signs out an inactive profile', async () => [profile('me', false)], async () => session, { kind: 'sign-out', reason: 'inactive' }],
    ['signs out a removed profile', async () => [profile('other', true)], async () => session, { kind: 'sign-out', reason: 'missing' }],
    ['refreshes an active profile', async () => [profile('me', true)], async () => session, { kind: 'refresh', session }],
    ['keeps on a null session read', async () => [profile('me', true)], async () => null, { kind: 'keep' }],
    ['keeps on a failed session read', async () => [profile('me', true)], offline, { kind: 'keep' }],
  ])('%s', async (_name, list, get, want) => {
    await expect(recheckProfile(clientWith(list, get), 'me')).resolves.toEqual(want);
  });
});
