// The demo counterpart of the backend's audit trigger: in demo mode the studio
// table writes append the row the trigger would have written.
import { AUDITED_TABLES, AUDIT_STRIPPED_COLUMN } from '@/lib/data';
import { newUuid, nowIso, type Actor } from '@/lib/data/internal';
import type { AuditAction, AuditDiff, AuditDiffEntry, Json, PlimAuditLogRow } from '@/lib/supabase';
import { demoState } from './state';

type RowLike = { readonly [column: string]: unknown };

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
 * Appends the audit row for one demo write and answers it; an update that
 * changed nothing but `updated_at` is not a change and records nothing.
 */
export function recordDemoAudit(
  actor: Actor | null,
  action: AuditAction,
  table: string,
  rowPk: string,
  before: RowLike | null,
  after: RowLike | null,
): PlimAuditLogRow | null {
  const diff = auditDiff(before ?? {}, after ?? {}, AUDITED_TABLES[table] ?? []);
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
