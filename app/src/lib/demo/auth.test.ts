// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { AUTH_MESSAGES, AuthFailure, RECOVERY_MESSAGES, RecoveryFailure } from '@/lib/supabase';
import {
  DEMO_CM_EMAIL,
  DEMO_OWNER_EMAIL,
  DEMO_PARTNER_EMAIL,
  DEMO_RECOVERY_CODE,
  DEMO_RECOVERY_LINK,
  DEMO_RECOVERY_TOKEN_HASH,
  DEMO_ROLES,
  createDemoClient,
  demoState,
  resetDemoStore,
} from '.';

const client = () => createDemoClient();

async function failure(promise: Promise<unknown>): Promise<AuthFailure | RecoveryFailure> {
  try {
    await promise;
  } catch (error) {
    return error as AuthFailure | RecoveryFailure;
  }
  throw new Error('expected a refusal');
}

beforeEach(() => resetDemoStore());

describe('demo sign-in', () => {
  it('starts signed in as the seeded owner acting as owner', async () => {
    const session = await client().auth.getSession();
    expect(session).toMatchObject({ email: DEMO_OWNER_EMAIL, profile: { role: 'owner' } });
  });

  it('accepts a seeded address in any letter case with any non-empty password', async () => {
    const demo = client();
    const session = await demo.auth.signIn(`  ${DEMO_CM_EMAIL.toUpperCase()} `, 'whatever');
    expect(session).toMatchObject({ email: DEMO_CM_EMAIL, profile: { role: 'cm', display_name: 'Eli Sharon' } });
    expect(await demo.auth.getSession()).toEqual(session);
  });

  it.each([
    ['an empty password', DEMO_CM_EMAIL, '', AUTH_MESSAGES.invalid_credentials],
    ['an empty address', '  ', 'secret', AUTH_MESSAGES.invalid_credentials],
    [
      'an address nobody owns',
      'nobody@tolvaran.example',
      'secret',
      `That email and password do not match an account. In demo mode the seeded accounts are ${DEMO_OWNER_EMAIL}, ${DEMO_CM_EMAIL} and ${DEMO_PARTNER_EMAIL} — any password works.`,
    ],
  ])('refuses %s with the exact sentence', async (_name, email, password, message) => {
    const error = await failure(client().auth.signIn(email, password));
    expect(error).toBeInstanceOf(AuthFailure);
    expect(error).toMatchObject({ code: 'invalid_credentials', message });
  });

  it('answers on a later microtask, never synchronously', async () => {
    let settled = false;
    const pending = client().auth.getSession().then(() => (settled = true));
    expect(settled).toBe(false);
    await pending;
    expect(settled).toBe(true);
  });

  it('signs an inactive profile in; the profile recheck is what signs it out', async () => {
    const state = demoState();
    state.profiles = state.profiles.map((p) => (p.email === DEMO_CM_EMAIL ? { ...p, active: false } : p));
    await expect(client().auth.signIn(DEMO_CM_EMAIL, 'x')).resolves.toMatchObject({ profile: { active: false } });
  });

  it('tells the listeners on sign-in, sign-out, role switch and reset, and keeps them across a reset', async () => {
    const demo = client();
    const listener = vi.fn();
    const stop = demo.auth.onAuthStateChange(listener);
    await demo.auth.signOut();
    expect(listener).toHaveBeenLastCalledWith(null);
    expect(await demo.auth.getSession()).toBeNull();
    demo.demo.setActingRole('qa');
    await demo.auth.signIn(DEMO_PARTNER_EMAIL, 'x');
    expect(listener.mock.lastCall?.[0]).toMatchObject({ profile: { role: 'partner' } });
    demo.demo.reset();
    expect(listener.mock.lastCall?.[0]).toMatchObject({ email: DEMO_OWNER_EMAIL, profile: { role: 'owner' } });
    expect(listener).toHaveBeenCalledTimes(4);
    stop();
    demo.demo.setActingRole('dev');
    expect(listener).toHaveBeenCalledTimes(4);
  });
});

describe('the acting-role switch', () => {
  it('offers every role and overlays the chosen one on the session, keeping the identity', async () => {
    const demo = client();
    expect(demo.demo.roles).toEqual(['owner', 'cm', 'dev', 'qa', 'release_manager', 'contractor', 'partner']);
    expect(DEMO_ROLES).toBe(demo.demo.roles);
    demo.demo.setActingRole('release_manager');
    const session = await demo.auth.getSession();
    expect(session).toMatchObject({ email: DEMO_OWNER_EMAIL, profile: { role: 'release_manager' } });
    // The stored profile is untouched.
    expect(demoState().profiles[0].role).toBe('owner');
    // A sign-in resets the acting role to the profile's own.
    await demo.auth.signIn(DEMO_OWNER_EMAIL, 'x');
    expect((await demo.auth.getSession())?.profile.role).toBe('owner');
  });
});

describe('demo password recovery', () => {
  it('hands over the code and link only once a recovery was asked for, whatever the address', async () => {
    const demo = client();
    expect(demo.demo.lastRecovery()).toBeNull();
    await expect(demo.auth.requestPasswordReset('nobody@x.example')).resolves.toBeNull();
    expect(demo.demo.lastRecovery()).toEqual({ code: DEMO_RECOVERY_CODE, link: DEMO_RECOVERY_LINK });
    expect(DEMO_RECOVERY_CODE).toMatch(/^\d{6}$/);
    expect(DEMO_RECOVERY_TOKEN_HASH).toMatch(/^demo[0-9a-f]{39}$/);
    const link = new URL(DEMO_RECOVERY_LINK);
    expect(link.pathname).toBe('/auth/v1/verify');
    expect(Object.fromEntries(link.searchParams)).toEqual({
      token: DEMO_RECOVERY_TOKEN_HASH,
      type: 'recovery',
      redirect_to: 'http://localhost:1420',
    });
    // Nobody owns the address, so both paths refuse.
    for (const challenge of [{ tokenHash: DEMO_RECOVERY_TOKEN_HASH }, { code: DEMO_RECOVERY_CODE, email: 'nobody@x.example' }]) {
      expect(await failure(demo.auth.verifyRecovery(challenge))).toMatchObject({
        code: 'invalid_code',
        message: RECOVERY_MESSAGES.invalid_code,
      });
    }
    demo.demo.reset();
    expect(demo.demo.lastRecovery()).toBeNull();
  });

  it.each([
    ['the code with the asked address', { code: ` ${DEMO_RECOVERY_CODE} `, email: DEMO_CM_EMAIL.toUpperCase() }, true],
    ['the code with another address', { code: DEMO_RECOVERY_CODE, email: DEMO_OWNER_EMAIL }, false],
    ['a wrong code', { code: '000000', email: DEMO_CM_EMAIL }, false],
    ['the link whatever address was typed', { tokenHash: DEMO_RECOVERY_TOKEN_HASH, email: 'other@x.example' }, true],
    ['a wrong link', { tokenHash: 'demo-nope' }, false],
    ['nothing at all', { code: '  ', tokenHash: '' }, false],
  ])('verifies %s: %s', async (_name, challenge, accepted) => {
    const demo = client();
    await demo.auth.requestPasswordReset(` ${DEMO_CM_EMAIL} `);
    const outcome = demo.auth.verifyRecovery(challenge);
    if (accepted) await expect(outcome).resolves.toEqual({ email: DEMO_CM_EMAIL });
    else expect(await failure(outcome)).toMatchObject({ code: 'invalid_code' });
  });

  it('gives up a verification when the flow backs out, and verifies the same request again', async () => {
    const demo = client();
    await demo.auth.requestPasswordReset(DEMO_CM_EMAIL);
    await demo.auth.verifyRecovery({ code: DEMO_RECOVERY_CODE, email: DEMO_CM_EMAIL });
    await demo.auth.abandonRecovery();
    expect(await failure(demo.auth.updatePassword('long enough'))).toMatchObject({ code: 'not_verified' });
    await demo.auth.verifyRecovery({ tokenHash: DEMO_RECOVERY_TOKEN_HASH });
    await demo.auth.updatePassword('long enough');
    await expect(demo.auth.signIn(DEMO_CM_EMAIL, 'long enough')).resolves.toMatchObject({ email: DEMO_CM_EMAIL });
  });

  it('sets a password that from then on is the only one that profile accepts, until a reset', async () => {
    const demo = client();
    const listener = vi.fn();
    demo.auth.onAuthStateChange(listener);
    expect(await failure(demo.auth.updatePassword('long enough'))).toMatchObject({ code: 'not_verified' });
    expect(await failure(demo.auth.verifyRecovery({ code: DEMO_RECOVERY_CODE, email: DEMO_CM_EMAIL }))).toMatchObject({
      code: 'invalid_code',
    });
    await demo.auth.requestPasswordReset(DEMO_CM_EMAIL);
    await demo.auth.verifyRecovery({ code: DEMO_RECOVERY_CODE, email: DEMO_CM_EMAIL });
    // A verified recovery is not a sign-in.
    expect(listener).not.toHaveBeenCalled();
    expect(await failure(demo.auth.updatePassword('12345'))).toMatchObject({
      code: 'weak_password',
      message: RECOVERY_MESSAGES.weak_password,
    });
    await demo.auth.updatePassword('123456');
    // Single use.
    expect(await failure(demo.auth.verifyRecovery({ tokenHash: DEMO_RECOVERY_TOKEN_HASH }))).toMatchObject({
      code: 'invalid_code',
    });
    expect(await failure(demo.auth.signIn(DEMO_CM_EMAIL, 'old one'))).toMatchObject({
      code: 'invalid_credentials',
      message: AUTH_MESSAGES.invalid_credentials,
    });
    await expect(demo.auth.signIn(DEMO_CM_EMAIL, '123456')).resolves.toMatchObject({ email: DEMO_CM_EMAIL });
    await expect(demo.auth.signIn(DEMO_OWNER_EMAIL, 'anything')).resolves.toMatchObject({ email: DEMO_OWNER_EMAIL });
    demo.demo.reset();
    await expect(demo.auth.signIn(DEMO_CM_EMAIL, 'old one')).resolves.toMatchObject({ email: DEMO_CM_EMAIL });
  });
});
