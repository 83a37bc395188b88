import { AGREEMENT_SUBJECT_KINDS, AUDIT_ACTOR_ID } from '@/lib/data/studioPolicy';

// What an address may carry after "?". Each route names its keys and their
// values or shapes; everything else is dropped, so an address can scroll a
// screen to a region or narrow a list but never carry state, an identifier
// or a verb into it. Each key is judged alone.

type RawSearch = Record<string, unknown>;

export const PROJECT_FOCUSES = ['advance', 'bounce', 'history', 'agreement'] as const;
export type ProjectFocus = (typeof PROJECT_FOCUSES)[number];

export const CLIENTS_FOCUSES = ['register', 'payments', 'retainers', 'billing'] as const;
export type ClientsFocus = (typeof CLIENTS_FOCUSES)[number];

export const AUDIT_FILTER_ACTIONS = ['insert', 'update', 'delete'] as const;
export type AuditFilterAction = (typeof AUDIT_FILTER_ACTIONS)[number];

export const CONTRACTS_KINDS = AGREEMENT_SUBJECT_KINDS;
export type ContractsKind = (typeof AGREEMENT_SUBJECT_KINDS)[number];

export const CONTRACTS_STATUSES = ['draft', 'sent', 'viewed', 'signed', 'declined', 'void'] as const;
export type ContractsStatus = (typeof CONTRACTS_STATUSES)[number];

export interface PipelineSearch {
  new?: 'project';
}
export interface ProjectSearch {
  focus?: ProjectFocus;
}
export interface ClientsSearch {
  focus?: ClientsFocus;
}
export interface AuditSearch {
  table?: string;
  action?: AuditFilterAction;
  actor?: string;
}
export interface ContractsSearch {
  kind?: ContractsKind;
  status?: ContractsStatus;
}
export interface SettingsSearch {
  focus?: 'updates';
}
export interface LibraryDocSearch {
  h?: string;
}
export type EmptySearch = Record<string, never>;

// A table name of this schema; a user id's shape (`AUDIT_ACTOR_ID`). The
// audit reader uses them as equality values, never as query text.
const TABLE_NAME = /^[a-z_][a-z0-9_]{0,62}$/;
// A heading anchor as the library's slugger makes it: lower-case letters and
// digits of any script in runs joined by single hyphens.
const HEADING_SLUG = /^[\p{L}\p{N}]+(?:-[\p{L}\p{N}]+)*$/u;
const HEADING_SLUG_MAX = 200;

function oneOf<T extends string>(values: readonly T[], value: unknown): T | undefined {
  return typeof value === 'string' && (values as readonly string[]).includes(value) ? (value as T) : undefined;
}

function shaped(pattern: RegExp, value: unknown): string | undefined {
  return typeof value === 'string' && pattern.test(value) ? value : undefined;
}

/** Drops keys whose value did not survive, so an absent parameter is absent, not undefined. */
function kept<T extends object>(search: T): T {
  return Object.fromEntries(Object.entries(search).filter(([, v]) => v !== undefined)) as T;
}

export function pipelineSearch(raw: RawSearch): PipelineSearch {
  return raw.new === 'project' ? { new: 'project' } : {};
}

export function projectSearch(raw: RawSearch): ProjectSearch {
  return kept({ focus: oneOf(PROJECT_FOCUSES, raw.focus) });
}

export function clientsSearch(raw: RawSearch): ClientsSearch {
  return kept({ focus: oneOf(CLIENTS_FOCUSES, raw.focus) });
}

export function auditSearch(raw: RawSearch): AuditSearch {
  return kept({
    table: shaped(TABLE_NAME, raw.table),
    action: oneOf(AUDIT_FILTER_ACTIONS, raw.action),
    actor: shaped(AUDIT_ACTOR_ID, raw.actor),
  });
}

export function contractsSearch(raw: RawSearch): ContractsSearch {
  return kept({ kind: oneOf(CONTRACTS_KINDS, raw.kind), status: oneOf(CONTRACTS_STATUSES, raw.status) });
}

export function settingsSearch(raw: RawSearch): SettingsSearch {
  return raw.focus === 'updates' ? { focus: 'updates' } : {};
}

export function libraryDocSearch(raw: RawSearch): LibraryDocSearch {
  const h = raw.h;
  const ok = typeof h === 'string' && h.length <= HEADING_SLUG_MAX && h === h.toLowerCase() && HEADING_SLUG.test(h);
  return ok ? { h } : {};
}

/** Every route without keys of its own keeps none. */
export function noSearch(_raw: RawSearch): EmptySearch {
  return {};
}

/** Whether two searches hold the same keys and values (all values are plain strings here). */
export function sameSearch(a: RawSearch, b: RawSearch): boolean {
  const ak = Object.keys(a);
  const bk = Object.keys(b);
  return ak.length === bk.length && ak.every((k) => Object.is(a[k], b[k]));
}

/**
 * The address's search as plain text values (a repeated key becomes a list,
 * which no whitelist accepts). Nothing is read as JSON or as a number, so
 * "?h=2024" stays the text "2024".
 */
export function parseSearch(searchStr: string): RawSearch {
  const params = new URLSearchParams(searchStr.startsWith('?') ? searchStr.slice(1) : searchStr);
  const out: Record<string, string | string[]> = {};
  for (const [key, value] of params) {
    const prev = out[key];
    out[key] = prev === undefined ? value : Array.isArray(prev) ? [...prev, value] : [prev, value];
  }
  return out;
}

export function stringifySearch(search: RawSearch): string {
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(search)) {
    if (value === undefined) continue;
    if (Array.isArray(value)) for (const v of value) params.append(key, String(v));
    else params.set(key, String(value));
  }
  const text = params.toString();
  return text ? `?${text}` : '';
}
