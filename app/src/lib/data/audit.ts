// The workspace audit log: reading it, the one sentence of a row, and in demo
// mode the backend audit trigger's rules. In live mode nothing here writes the
// log: the trigger sits under every path to the data.
import { demoState } from '@/lib/demo/state';
import {
  AUDIT_PAGE_SIZE,
  type AuditAction,
  type AuditCursor,
  type AuditDiff,
  type AuditDiffEntry,
  type AuditLogQuery,
  type Json,
  type PlimAuditLogRow,
  type TolvaranClient,
} from '@/lib/supabase';
import { newUuid, nowIso, type Actor } from './internal';
import { AUDITED_TABLES, AUDIT_STRIPPED_COLUMN } from './studioPolicy';

export { AUDIT_ACTOR_ID } from './studioPolicy';

type RowLike = { readonly [column: string]: unknown };

/** One page, newest first. No role is checked: roles that may not read the log get an empty page. */
export function listAuditLog(client: TolvaranClient, query: AuditLogQuery = {}): Promise<readonly PlimAuditLogRow[]> {
  return client.db.listAuditLog(query);
}

/** The cursor of the next page, or null after a page shorter than its limit. There is no count query. */
export function nextAuditCursor(page: readonly PlimAuditLogRow[], limit: number = AUDIT_PAGE_SIZE): AuditCursor | null {
  const last = page.at(-1);
  if (page.length < limit || last === undefined) return null;
  return { at: last.at, id: last.id };
}

export function isRedacted(entry: AuditDiffEntry): entry is { readonly redacted: true } {
  return entry.redacted === true;
}

/** Sorted: the backend's JSON storage keeps no key order, and unsorted they would reorder between reads. */
export function changedColumns(diff: AuditDiff): string[] {
  return Object.keys(diff).sort();
}

/** The one line of a log row, shared by the audit screen and the activity feed. */
export function auditSummary(row: PlimAuditLogRow): string {
  const who = row.actor_email || row.actor_role || 'a direct database session';
  const table = row.table_name;
  if (row.action === 'insert') return `${who} created a ${table} row`;
  if (row.action === 'delete') return `${who} deleted a ${table} row`;
  const columns = changedColumns(row.diff);
  return columns.length === 0 ? `${who} updated a ${table} row` : `${who} changed ${columns.join(', ')} on ${table}`;
}

/** The trigger's diff: changed columns only, redacted ones marked only as changed, never `updated_at`. */
export function auditDiff(before: RowLike, after: RowLike, redacted: readonly string[] = []): AuditDiff {
  const diff: Record<string, AuditDiffEntry> = {};
  const columns = new Set([...Object.keys(before), ...Object.keys(after)]);
  for (const column of columns) {
    if (column === AUDIT_STRIPPED_COLUMN) continue;
    const old = (before[column] ?? null) as Json;
    const next = (after[column] ?? null) as Json;
    if (JSON.stringify(old) === JSON.stringify(next)) continue;
    diff[column] = redacted.includes(column) ? { redacted: true } : { old, new: next };
  }
  return diff;
}

/**
 * The demo stand-in for the audit trigger, called by the demo halves of the
 * studio-table writes: appends the row for one write and answers it. An
 * update that changed nothing but `updated_at` is not a change and records nothing.
 */
export function recordDemoAudit(
  actor: Actor | null,
  action: AuditAction,
  table: string,
  rowPk: string,
  before: object | null,
  after: object | null,
): PlimAuditLogRow | null {
  const diff = auditDiff((before ?? {}) as RowLike, (after ?? {}) as RowLike, AUDITED_TABLES[table] ?? []);
  if (action === 'update' && Object.keys(diff).length === 0) return null;
  const at = nowIso();
  const row: PlimAuditLogRow = {
    id: newUuid(),
    at,
    actor_id: actor?.userId ?? null,
    actor_role: actor?.role ?? null,
    actor_email: actor?.email || null,
    action,
    table_name: table,
    row_pk: rowPk,
    diff,
    created_at: at,
  };
  demoState().auditLog.push(row);
  return row;
}
