// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AppSession, TolvaranClient } from '@/lib/supabase';
import { DataRefusal } from './errors';
import {
  BackendError,
  done,
  isBlank,
  isDemo,
  many,
  maybe,
  newUuid,
  nowIso,
  requireActor,
  requireRaw,
  requireRole,
  requireStudioRole,
  row,
  settle,
  todayIso,
  type Actor,
} from './internal';

const answer = <T>(data: T | null, error: { message: string; code?: string; hint?: string } | null = null) =>
  Promise.resolve({ data, error });

function fakeClient(session: AppSession | null, over: Partial<{ mode: 'live' | 'demo'; raw: unknown }> = {}): TolvaranClient {
  return {
    mode: over.mode ?? 'demo',
    raw: over.raw ?? null,
    auth: { getSession: async () => session },
    db: {},
    demo: {},
  } as unknown as TolvaranClient;
}

const session = (role: AppSession['profile']['role']): AppSession => ({
  userId: 'u-1',
  email: 'maya@studio.test',
  profile: {
    id: 'u-1',
    email: 'maya@studio.test',
    display_name: 'Maya',
    role,
    active: true,
    created_at: '2026-01-01T00:00:00Z',
    updated_at: '2026-01-01T00:00:00Z',
  },
});

afterEach(() => vi.useRealTimers());

describe('the clock', () => {
  it('stays strictly increasing within one millisecond and across a clock stepping back', () => {
    const now = vi.spyOn(Date, 'now');
    const base = Date.UTC(2030, 0, 1, 12, 0, 0, 0);
    now.mockReturnValue(base);
    const a = nowIso();
    const b = nowIso();
    now.mockReturnValue(base - 60_000);
    const c = nowIso();
    now.mockReturnValue(base + 10_000);
    const d = nowIso();
    expect([a, b, c, d]).toEqual([
      '2030-01-01T12:00:00.000Z',
      '2030-01-01T12:00:00.001Z',
      '2030-01-01T12:00:00.002Z',
      '2030-01-01T12:00:10.000Z',
    ]);
  });

  it('gives the UTC date, which can still be yesterday locally east of UTC', () => {
    // 00:30 in Jerusalem on 2 March is still 1 March in UTC.
    vi.spyOn(Date, 'now').mockReturnValue(Date.parse('2031-03-01T22:30:00Z'));
    expect(todayIso()).toBe('2031-03-01');
  });
});

describe('result unwrappers', () => {
  it('row throws a BackendError carrying code, hint and details', async () => {
    const err = await row(answer(null, { message: 'GATE_ROLE: no', code: 'P0001', hint: 'Ask the owner.' })).catch((e) => e);
    expect(err).toBeInstanceOf(BackendError);
    expect(err).toMatchObject({ name: 'BackendError', message: 'GATE_ROLE: no', code: 'P0001', hint: 'Ask the owner.', details: null });
  });

  it('row on a success with no row is a programming error, not a BackendError', async () => {
    const err = await row(answer(null)).catch((e) => e);
    expect(err).not.toBeInstanceOf(BackendError);
    expect(err.message).toBe('lib/data: the write succeeded but returned no row — add .select().single().');
  });

  it('maybe, many and done', async () => {
    expect(await row(answer({ id: 1 }))).toEqual({ id: 1 });
    expect(await maybe(answer(null))).toBeNull();
    expect(await many(answer<number[]>(null))).toEqual([]);
    expect(await many(answer([1, 2]))).toEqual([1, 2]);
    await expect(done(answer(null))).resolves.toBeUndefined();
    for (const unwrap of [maybe, many, done]) {
      await expect(unwrap(answer(null, { message: 'duplicate key', code: '23505' }))).rejects.toBeInstanceOf(BackendError);
    }
  });
});

describe('the mode fork', () => {
  it.each([
    ['demo', null, true],
    ['live', null, true],
    ['live', {}, false],
  ] as const)('mode %s with raw %s is demo: %s', (mode, raw, expected) => {
    expect(isDemo(fakeClient(null, { mode, raw }))).toBe(expected);
  });

  it('requireRaw refuses the demo client with a programming error', () => {
    expect(() => requireRaw(fakeClient(null))).toThrow(
      'lib/data: a live write ran against the demo client. This is a missing `isDemo()` fork, not a user-facing failure.',
    );
    const raw = {};
    expect(requireRaw(fakeClient(null, { mode: 'live', raw }))).toBe(raw);
  });

  it('settle answers on a later microtask, never synchronously', async () => {
    let seen = false;
    const p = settle(7).then((v) => {
      seen = true;
      return v;
    });
    expect(seen).toBe(false);
    expect(await p).toBe(7);
  });
});

describe('the actor and the role checks', () => {
  it('refuses without a session', async () => {
    const err = await requireActor(fakeClient(null)).catch((e) => e);
    expect(err).toBeInstanceOf(DataRefusal);
    expect(err).toMatchObject({
      refusal: 'NOT_AUTHENTICATED',
      message: 'You are not signed in, so nothing can be written on your behalf.',
      hint: 'Sign in and try again.',
    });
  });

  it('takes the role from the session, so a demo acting role of qa acts as qa', async () => {
    expect(await requireActor(fakeClient(session('qa')))).toEqual({
      userId: 'u-1',
      role: 'qa',
      displayName: 'Maya',
      email: 'maya@studio.test',
    });
  });

  const actor = (role: Actor['role']): Actor => ({ userId: 'u', role, displayName: 'X', email: '' });
  const refusalOf = (fn: () => void): unknown => {
    try {
      fn();
    } catch (e) {
      return e;
    }
    throw new Error('expected a refusal');
  };

  it('requireRole passes a holder and names the holders otherwise', () => {
    expect(() => requireRole(actor('cm'), 'projects_insert', 'create a project')).not.toThrow();
    for (const role of ['dev', 'partner'] as const) {
      const err = refusalOf(() => requireRole(actor(role), 'projects_insert', 'create a project'));
      expect(err).toMatchObject({
        refusal: 'ROLE',
        message: `A ${role} may not create a project — that write belongs to owner / cm.`,
        hint: "Migration 0002's projects_insert policy is the enforcement; this is the prediction.",
      });
    }
  });

  it('requireStudioRole words the studio rule', () => {
    expect(() => requireStudioRole(actor('cm'), 'payments_insert', 'record a payment')).not.toThrow();
    expect(() => requireStudioRole(actor('cm'), 'payments_delete', 'delete a payment')).toThrow(
      "A cm may not delete a payment — the studio's own records belong to owner.",
    );
    expect(refusalOf(() => requireStudioRole(actor('dev'), 'costs_insert', 'add a cost'))).toMatchObject({
      refusal: 'ROLE',
      hint: 'The costs_insert policy is the enforcement; this is the prediction.',
    });
  });
});

describe('small values', () => {
  it('isBlank', () => {
    expect([null, undefined, '', '  \n\t'].map(isBlank)).toEqual([true, true, true, true]);
    expect(isBlank(' x ')).toBe(false);
  });

  it('newUuid falls back to a version-4 shape without the platform generator', () => {
    const original = globalThis.crypto.randomUUID;
    Object.defineProperty(globalThis.crypto, 'randomUUID', { value: undefined, configurable: true });
    try {
      expect(newUuid()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-8[0-9a-f]{3}-[0-9a-f]{12}$/);
    } finally {
      Object.defineProperty(globalThis.crypto, 'randomUUID', { value: original, configurable: true });
    }
    expect(newUuid()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});
