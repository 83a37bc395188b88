// @vitest-environment jsdom
// (Node's own fetch carries the live client's requests to the stand-in backend: the lighter page replaces it with one of its own.)
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createLiveClient } from './live-client';
import { AUTH_MESSAGES, AuthFailure, RecoveryFailure, RECOVERY_MESSAGES } from './failures';
import type { LiveTolvaranClient } from './types';
import type { ProfileRow } from './rows';
import { authError, memoryStorage, quietenClientWarnings, startFakeBackend, type FakeBackend } from './testing/fakeBackend';

const OWNER = { id: '0b6f7c7e-6d55-4a36-9a43-2d1f1a9f0001', email: 'ada@studio.test', password: 'correct horse' };
const NEWCOMER = { id: '0b6f7c7e-6d55-4a36-9a43-2d1f1a9f0002', email: 'new@studio.test', password: 'pw-newcomer' };
const DORMANT = { id: '0b6f7c7e-6d55-4a36-9a43-2d1f1a9f0003', email: 'old@studio.test', password: 'pw-dormant' };

function profile(id: string, active: boolean): ProfileRow {
  return {
    id,
    email: null,
    display_name: `Member ${id.slice(-4)}`,
    role: 'owner',
    active,
    created_at: '2026-01-01T00:00:00Z',
    updated_at: '2026-01-01T00:00:00Z',
  };
}

let backend: FakeBackend;
let storage: ReturnType<typeof memoryStorage>;
let client: LiveTolvaranClient;

beforeEach(async () => {
  quietenClientWarnings();
  backend = await startFakeBackend({
    accounts: [OWNER, NEWCOMER, DORMANT],
    tables: { profiles: [profile(OWNER.id, true), profile(DORMANT.id, false)] },
  });
  storage = memoryStorage();
  client = createLiveClient({ mode: 'live', url: backend.url, anonKey: 'anon-key', projectRef: null }, { storage });
});

afterEach(async () => {
  await backend.close();
});

/** The claims of the bearer token a request carried. */
function claimsOf(authorization: string | string[] | undefined): Record<string, unknown> {
  const token = String(authorization).replace(/^Bearer /, '');
  return JSON.parse(Buffer.from(token.split('.')[1] ?? '', 'base64url').toString()) as Record<string, unknown>;
}

function storedSessionKeys(): string[] {
  return [...storage.items.keys()].filter((key) => key.endsWith('-auth-token'));
}

async function failureOf(promise: Promise<unknown>): Promise<AuthFailure | RecoveryFailure> {
  try {
    await promise;
  } catch (error) {
    if (error instanceof AuthFailure || error instanceof RecoveryFailure) return error;
    throw error;
  }
  throw new Error('expected a failure');
}

describe('live sign-in', () => {
  it('signs in with the password grant and resolves the profile with the new token', async () => {
    const session = await client.auth.signIn(OWNER.email, OWNER.password);

    expect(session).toEqual({ userId: OWNER.id, email: OWNER.email, profile: profile(OWNER.id, true) });
    const [grant] = backend.requestsTo('/auth/v1/token', 'POST');
    expect(grant!.query.get('grant_type')).toBe('password');
    expect(grant!.body).toMatchObject({ email: OWNER.email, password: OWNER.password });
    expect(grant!.headers.apikey).toBe('anon-key');

    const [read] = backend.requestsTo('/rest/v1/profiles');
    expect(Object.fromEntries(read!.query)).toEqual({ select: '*', id: `eq.${OWNER.id}` });
    expect(claimsOf(read!.headers.authorization)).toMatchObject({ sub: OWNER.id, session_id: `main-${OWNER.id}` });
    expect(storedSessionKeys()).toHaveLength(1);
    expect(await client.auth.getSession()).toEqual(session);
  });

  it('sends the credentials exactly as typed', async () => {
    await failureOf(client.auth.signIn(` ${OWNER.email} `, `${OWNER.password} `));
    expect(backend.requestsTo('/auth/v1/token')[0]!.body).toMatchObject({
      email: ` ${OWNER.email} `,
      password: `${OWNER.password} `,
    });
  });

  it.each([
    {
      name: 'wrong password',
      setup: () => undefined,
      account: { ...OWNER, password: 'nope' },
      code: 'invalid_credentials',
      message: AUTH_MESSAGES.invalid_credentials,
    },
    {
      name: 'service error without "invalid"',
      setup: () => backend.on('POST', '/auth/v1/token', () => authError(500, 'unexpected_failure', 'Database error querying schema')),
      account: OWNER,
      code: 'unknown',
      message: AUTH_MESSAGES.unknown,
    },
    {
      name: 'account without a profile row',
      setup: () => undefined,
      account: NEWCOMER,
      code: 'no_profile',
      message: AUTH_MESSAGES.no_profile,
    },
    {
      name: 'inactive profile',
      setup: () => undefined,
      account: DORMANT,
      code: 'inactive_profile',
      message: AUTH_MESSAGES.inactive_profile,
    },
    {
      name: 'profile read error',
      setup: () =>
        backend.on('GET', '/rest/v1/profiles', () => ({
          status: 500,
          body: { code: 'XX000', message: 'profiles is on fire', details: null, hint: null },
        })),
      account: OWNER,
      code: 'unknown',
      message: 'profiles is on fire',
    },
  ])('$name fails as $code', async ({ setup, account, code, message }) => {
    setup();
    const failure = await failureOf(client.auth.signIn(account.email, account.password));
    expect(failure).toBeInstanceOf(AuthFailure);
    expect(failure.name).toBe('AuthFailure');
    expect(failure.code).toBe(code);
    expect(failure.message).toBe(message);
  });

  it.each([
    { account: NEWCOMER, code: 'no_profile' },
    { account: DORMANT, code: 'inactive_profile' },
  ])('a $code sign-in ends the backend session on this machine only', async ({ account }) => {
    await failureOf(client.auth.signIn(account.email, account.password));
    const logouts = backend.requestsTo('/auth/v1/logout', 'POST');
    expect(logouts.map((r) => r.query.get('scope'))).toEqual(['local']);
    expect(storedSessionKeys()).toEqual([]);
    expect(await client.auth.getSession()).toBeNull();
  });

  it('keeps the session after a profile read error (the next check may succeed)', async () => {
    backend.on('GET', '/rest/v1/profiles', () => ({ status: 500, body: { message: 'upstream unavailable' } }));
    await failureOf(client.auth.signIn(OWNER.email, OWNER.password));
    expect(backend.requestsTo('/auth/v1/logout')).toEqual([]);
    expect(storedSessionKeys()).toHaveLength(1);
  });

  it('reports an unreachable backend as network', async () => {
    const url = backend.url;
    await backend.close();
    const offline = createLiveClient({ mode: 'live', url, anonKey: 'anon-key', projectRef: null }, { storage });
    const failure = await failureOf(offline.auth.signIn(OWNER.email, OWNER.password));
    expect(failure.code).toBe('network');
    expect(failure.message).toBe(AUTH_MESSAGES.network);
    backend = await startFakeBackend();
  });

  it('reports a transport failure thrown by fetch as network', async () => {
    const throwing = createLiveClient(
      { mode: 'live', url: backend.url, anonKey: 'anon-key', projectRef: null },
      { storage, fetch: () => Promise.reject(new TypeError('NetworkError when attempting to fetch resource.')) },
    );
    expect((await failureOf(throwing.auth.signIn(OWNER.email, OWNER.password))).code).toBe('network');
  });
});

describe('live session and sign-out', () => {
  it('answers no session when nobody signed in, and after the profile was deactivated', async () => {
    expect(await client.auth.getSession()).toBeNull();
    await client.auth.signIn(OWNER.email, OWNER.password);
    backend.tables.profiles = [profile(OWNER.id, false)];
    expect(await client.auth.getSession()).toBeNull();
  });

  it('signs out everywhere and forgets the stored session', async () => {
    await client.auth.signIn(OWNER.email, OWNER.password);
    await client.auth.signOut();
    const logouts = backend.requestsTo('/auth/v1/logout', 'POST');
    expect(logouts.map((r) => r.query.get('scope'))).toEqual(['global']);
    expect(storedSessionKeys()).toEqual([]);
    expect(await client.auth.getSession()).toBeNull();
  });

  it('still signs this machine out when the backend refuses the global sign-out', async () => {
    await client.auth.signIn(OWNER.email, OWNER.password);
    backend.on('POST', '/auth/v1/logout', (r) => (r.query.get('scope') === 'global' ? authError(500, undefined, 'boom') : undefined));
    await client.auth.signOut();
    expect(storedSessionKeys()).toEqual([]);
  });

  it('tells listeners about sign-in and sign-out, with the profile resolved', async () => {
    const seen: (string | null)[] = [];
    const unsubscribe = client.auth.onAuthStateChange((session) => seen.push(session?.userId ?? null));
    await client.auth.signIn(OWNER.email, OWNER.password);
    await expect.poll(() => seen.at(-1)).toBe(OWNER.id);
    await client.auth.signOut();
    await expect.poll(() => seen.at(-1)).toBeNull();
    unsubscribe();
    const count = seen.length;
    await client.auth.signIn(OWNER.email, OWNER.password);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(seen).toHaveLength(count);
  });

  it('tells listeners null for a signed-in account whose profile is missing', async () => {
    const seen: (string | null)[] = [];
    client.auth.onAuthStateChange((session) => seen.push(session?.userId ?? null));
    backend.on('POST', '/auth/v1/logout', () => ({ status: 204 }));
    await failureOf(client.auth.signIn(NEWCOMER.email, NEWCOMER.password));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(seen.filter((id) => id !== null)).toEqual([]);
  });
});

describe('live password recovery', () => {
  it('asks for the recovery mail with the trimmed address and no redirect or code challenge', async () => {
    expect(await client.auth.requestPasswordReset('  nobody@studio.test ')).toBeNull();
    const [recover] = backend.requestsTo('/auth/v1/recover', 'POST');
    expect(recover!.body).toMatchObject({ email: 'nobody@studio.test' });
    const body = recover!.body as Record<string, unknown>;
    expect(body.code_challenge ?? null).toBeNull();
    expect(recover!.query.has('redirect_to')).toBe(false);
  });

  it('verifies a token hash in preference to a code, and never publishes the recovery session', async () => {
    const seen: unknown[] = [];
    client.auth.onAuthStateChange((session) => seen.push(session));
    const ticket = await client.auth.verifyRecovery({ tokenHash: '  hash-123 ', code: '654321', email: 'typed@x.test' });
    expect(ticket).toEqual({ email: OWNER.email });
    const [verify] = backend.requestsTo('/auth/v1/verify', 'POST');
    expect(verify!.body).toMatchObject({ token_hash: 'hash-123', type: 'recovery' });
    expect(verify!.body).not.toHaveProperty('token');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(seen.filter((s) => s !== null)).toEqual([]);
    expect(storedSessionKeys()).toEqual([]);
    expect([...storage.items.keys()].some((key) => key.includes('tolvaran-plim-recovery'))).toBe(false);
  });

  it('verifies a six-digit code for the typed address', async () => {
    await client.auth.verifyRecovery({ code: ' 123456 ', email: ` ${DORMANT.email} ` });
    expect(backend.requestsTo('/auth/v1/verify')[0]!.body).toMatchObject({
      email: DORMANT.email,
      token: '123456',
      type: 'recovery',
    });
  });

  it('refuses blank challenges and short passwords without asking the service', async () => {
    expect((await failureOf(client.auth.verifyRecovery({ tokenHash: ' ', code: '' }))).code).toBe('invalid_code');
    expect((await failureOf(client.auth.updatePassword('long enough'))).code).toBe('not_verified');
    await client.auth.verifyRecovery({ tokenHash: 'hash' });
    const before = backend.requests.length;
    const weak = await failureOf(client.auth.updatePassword('12345'));
    expect(weak.code).toBe('weak_password');
    expect(weak.message).toBe(RECOVERY_MESSAGES.weak_password);
    expect(backend.requests.slice(before)).toEqual([]);
  });

  it('sets the password on the recovery session, then signs it out locally and drops it', async () => {
    await client.auth.verifyRecovery({ tokenHash: 'hash' });
    await client.auth.updatePassword('a new password');
    const [update] = backend.requestsTo('/auth/v1/user', 'PUT');
    expect(update!.body).toMatchObject({ password: 'a new password' });
    expect(claimsOf(update!.headers.authorization)).toMatchObject({ sub: OWNER.id, session_id: `recovery-${OWNER.id}` });
    expect(backend.requestsTo('/auth/v1/logout').map((r) => r.query.get('scope'))).toEqual(['local']);
    expect((await failureOf(client.auth.updatePassword('another one'))).code).toBe('not_verified');
  });

  it('abandons a verified recovery session by signing it out locally, so the next update must verify again', async () => {
    await client.auth.abandonRecovery();
    expect(backend.requestsTo('/auth/v1/logout')).toEqual([]);
    await client.auth.verifyRecovery({ tokenHash: 'hash' });
    await client.auth.abandonRecovery();
    expect(backend.requestsTo('/auth/v1/logout').map((r) => r.query.get('scope'))).toEqual(['local']);
    expect((await failureOf(client.auth.updatePassword('long enough'))).code).toBe('not_verified');
    expect(backend.requestsTo('/auth/v1/user', 'PUT')).toEqual([]);
  });

  it('keeps the recovery session after a failed update so the user may retry', async () => {
    await client.auth.verifyRecovery({ tokenHash: 'hash' });
    backend.on('PUT', '/auth/v1/user', () => authError(422, 'same_password', 'New password should be different from the old password.'));
    expect((await failureOf(client.auth.updatePassword('the old one'))).code).toBe('same_password');
    backend.on('PUT', '/auth/v1/user', () => undefined);
    expect(backend.requestsTo('/auth/v1/logout')).toEqual([]);
  });

  it.each([
    { call: 'reset', answer: authError(429, 'over_email_send_rate_limit', 'email rate limit exceeded'), code: 'rate_limited' },
    { call: 'verify', answer: authError(403, 'otp_expired', 'Email link is invalid or has expired'), code: 'expired_code' },
    { call: 'verify', answer: authError(400, undefined, 'Token has expired or is invalid'), code: 'invalid_code' },
    { call: 'verify', answer: { status: 200, body: { user: null, session: null } }, code: 'invalid_code' },
    { call: 'update', answer: authError(422, 'weak_password', 'Password should be at least 6 characters.'), code: 'weak_password' },
    { call: 'update', answer: authError(401, 'bad_jwt', 'invalid JWT: token is expired'), code: 'not_verified' },
  ] as const)('a $call answered $answer.status classifies as $code', async ({ call, answer, code }) => {
    const path = { reset: '/auth/v1/recover', verify: '/auth/v1/verify', update: '/auth/v1/user' }[call];
    if (call === 'update') await client.auth.verifyRecovery({ tokenHash: 'hash' });
    backend.on(call === 'update' ? 'PUT' : 'POST', path, () => answer);
    const run = {
      reset: () => client.auth.requestPasswordReset(OWNER.email),
      verify: () => client.auth.verifyRecovery({ tokenHash: 'hash' }),
      update: () => client.auth.updatePassword('long enough'),
    }[call];
    const failure = await failureOf(run());
    expect(failure).toBeInstanceOf(RecoveryFailure);
    expect(failure.name).toBe('RecoveryFailure');
    expect(failure.code).toBe(code);
    expect(failure.message).toBe(RECOVERY_MESSAGES[code]);
  });

  it('reports an unreachable backend during recovery as network', async () => {
    const offline = createLiveClient(
      { mode: 'live', url: backend.url, anonKey: 'anon-key', projectRef: null },
      { storage, fetch: () => Promise.reject(new TypeError('fetch failed')) },
    );
    expect((await failureOf(offline.auth.requestPasswordReset(OWNER.email))).code).toBe('network');
  });
});
