// Shared core of the data modules: the one mode fork, the actor, the
// unwrapping of backend answers and a few small values. Only modules inside
// lib/data import this; the data layer's index does not re-export it.
import type { SupabaseClient } from '@supabase/supabase-js';
import type { AppRoleName, TolvaranClient } from '@/lib/supabase';
import { DataRefusal } from './errors';
import { policyAllows, policyHolders, type WritePolicyName } from './policy';
import { studioPolicyAllows, studioPolicyHolders, type StudioWritePolicyName } from './studioPolicy';

/** The error half of a backend answer. */
export interface PostgrestErrorish {
  readonly message: string;
  readonly code?: string;
  readonly hint?: string;
  readonly details?: string;
}

/** One backend answer. */
export interface PostgrestResponse<T = unknown> {
  readonly data: T | null | undefined;
  readonly error: PostgrestErrorish | null;
}

/** A backend request builder: anything that, awaited, answers {data, error}. */
export type RequestBuilder<T> = PromiseLike<PostgrestResponse<T>>;

/** A failed backend request, carrying its code and hint so refusal parsers still read them once thrown. */
export class BackendError extends Error {
  override readonly name = 'BackendError';
  /** The backend's error code, e.g. the SQL state P0001, 42501 or 23505. */
  readonly code: string | null;
  readonly hint: string | null;
  readonly details: string | null;

  constructor(error: PostgrestErrorish) {
    super(error.message);
    this.code = error.code ?? null;
    this.hint = error.hint ?? null;
    this.details = error.details ?? null;
  }
}

/** Who is writing; built fresh for each write and never cached. */
export interface Actor {
  readonly userId: string;
  readonly role: AppRoleName;
  readonly displayName: string;
  readonly email: string;
}

// ---- Mode ----------------------------------------------------------------

/** The only test of which backend stands behind the client. */
export function isDemo(client: TolvaranClient): boolean {
  return client.mode === 'demo' || client.raw == null;
}

export function requireRaw(client: TolvaranClient): SupabaseClient {
  if (client.raw == null) {
    throw new Error(
      'lib/data: a live write ran against the demo client. This is a missing `isDemo()` fork, not a user-facing failure.',
    );
  }
  return client.raw;
}

/** Resolves after one microtask turn, never synchronously, so no caller can rely on a synchronous demo answer. */
export function settle<T>(value: T): Promise<T> {
  return new Promise((resolve) => queueMicrotask(() => resolve(value)));
}

// ---- Results -------------------------------------------------------------

/** The one row of a request that selects a single row back. */
export async function row<T>(builder: RequestBuilder<T>): Promise<T> {
  const { data, error } = await builder;
  if (error != null) throw new BackendError(error);
  if (data == null) throw new Error('lib/data: the write succeeded but returned no row — add .select().single().');
  return data;
}

/** The row of a zero-or-one read, or null. */
export async function maybe<T>(builder: RequestBuilder<T>): Promise<T | null> {
  const { data, error } = await builder;
  if (error != null) throw new BackendError(error);
  return data ?? null;
}

export async function many<T>(builder: RequestBuilder<T[]>): Promise<T[]> {
  const { data, error } = await builder;
  if (error != null) throw new BackendError(error);
  return data ?? [];
}

/** For a write whose result nobody reads. */
export async function done(builder: RequestBuilder<unknown>): Promise<void> {
  const { error } = await builder;
  if (error != null) throw new BackendError(error);
}

// ---- The actor -----------------------------------------------------------

/**
 * Who is writing, through the same `getSession` in both modes. In demo mode
 * the session carries the acting role, which is what lets the role switcher
 * produce refusals and not only successes.
 */
export async function requireActor(client: TolvaranClient): Promise<Actor> {
  const session = await client.auth.getSession();
  if (session == null) {
    throw new DataRefusal(
      'NOT_AUTHENTICATED',
      'You are not signed in, so nothing can be written on your behalf.',
      'Sign in and try again.',
    );
  }
  return {
    userId: session.userId,
    role: session.profile.role,
    displayName: session.profile.display_name,
    email: session.email,
  };
}

/** The pipeline tables' role check, before any row is read. */
export function requireRole(actor: Actor, policy: WritePolicyName, what: string): void {
  if (policyAllows(policy, actor.role)) return;
  throw new DataRefusal(
    'ROLE',
    `A ${actor.role} may not ${what} — that write belongs to ${policyHolders(policy).join(' / ')}.`,
    `Migration 0002's ${policy} policy is the enforcement; this is the prediction.`,
  );
}

/** The studio tables' role check; a separate function so a pipeline policy name cannot stand in for a studio one. */
export function requireStudioRole(actor: Actor, policy: StudioWritePolicyName, what: string): void {
  if (studioPolicyAllows(policy, actor.role)) return;
  throw new DataRefusal(
    'ROLE',
    `A ${actor.role} may not ${what} — the studio's own records belong to ${studioPolicyHolders(policy).join(' / ')}.`,
    `The ${policy} policy is the enforcement; this is the prediction.`,
  );
}

// ---- Small values --------------------------------------------------------

let lastInstantMs = 0;

/**
 * The current instant, strictly increasing within the page: two demo rows
 * written in the same millisecond, or across a wall clock stepping back,
 * still order by `created_at`.
 */
export function nowIso(): string {
  const next = Math.max(Date.now(), lastInstantMs + 1);
  lastInstantMs = next;
  return new Date(next).toISOString();
}

/** The UTC date, YYYY-MM-DD. */
export function todayIso(): string {
  return nowIso().slice(0, 10);
}

export function newUuid(): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  // Only for a runtime without the platform generator.
  const hex = (n: number) => {
    let out = '';
    for (let i = 0; i < n; i += 1) out += Math.floor(Math.random() * 16).toString(16);
    return out;
  };
  return `${hex(8)}-${hex(4)}-4${hex(3)}-8${hex(3)}-${hex(12)}`;
}

export function isBlank(text: string | null | undefined): boolean {
  return text == null || text.trim() === '';
}

// ---- Demo rows -----------------------------------------------------------

/**
 * The demo half of an update by id: the stored row is replaced by a merged
 * copy (seeded rows are shared with the fixtures, so none is edited in place)
 * with `updated_at` restamped. An unknown id is the backend's zero-row update,
 * said as a refusal.
 */
export function replaceById<Row extends { readonly id: string; readonly updated_at: string }>(
  rows: Row[],
  id: string,
  patch: Partial<Row>,
  thing: string,
): Row {
  const index = rows.findIndex((candidate) => candidate.id === id);
  const current = index < 0 ? undefined : rows[index];
  if (current === undefined) throw new DataRefusal('NOT_FOUND', `No ${thing} with id ${id}.`);
  const next: Row = { ...current, ...patch, updated_at: nowIso() };
  rows[index] = next;
  return next;
}

/** The actor of a studio-table write, after the role check and before anything is read. */
export async function requireStudioActor(
  client: TolvaranClient,
  policy: StudioWritePolicyName,
  what: string,
): Promise<Actor> {
  const actor = await requireActor(client);
  requireStudioRole(actor, policy, what);
  return actor;
}

/** A failed live delete, thrown as a plain error carrying the backend's message. */
export async function deleted(builder: RequestBuilder<unknown>): Promise<void> {
  const { error } = await builder;
  if (error != null) throw new Error(error.message);
}

/** The vocabulary check every studio module shares. */
export function requireInVocabulary(
  value: string,
  vocabulary: readonly string[],
  code: import('./errors').DataRefusalCode,
  sentence: string,
): void {
  if (vocabulary.includes(value)) return;
  throw new DataRefusal(code, sentence, `The vocabulary is ${vocabulary.join(', ')}.`);
}

/** The demo half of a delete by id: the row taken out and answered, or the backend's zero-row delete as a refusal. */
export function removeById<Row extends { readonly id: string }>(rows: Row[], id: string, thing: string): Row {
  const index = rows.findIndex((candidate) => candidate.id === id);
  const gone = index < 0 ? undefined : rows[index];
  if (gone === undefined) throw new DataRefusal('NOT_FOUND', `No ${thing} with id ${id}.`);
  rows.splice(index, 1);
  return gone;
}
