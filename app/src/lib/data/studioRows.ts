// The write halves every studio table shares: live, one statement on the
// table; in the demo, the row changed in its list with the audit entry the
// database trigger would have written.
import type { TolvaranClient } from '@/lib/supabase';
import { recordDemoAudit } from './audit';
import { type Actor, deleted, isDemo, maybe, removeById, replaceById, requireRaw, row, settle } from './internal';

/** The demo half of an insert: `created` added to its list, with its audit entry. */
export function insertDemoStudioRow<Row extends { readonly id: string }>(
  actor: Actor,
  table: string,
  rows: Row[],
  created: Row,
): Promise<Row> {
  rows.push(created);
  recordDemoAudit(actor, 'insert', table, created.id, null, created);
  return settle(created);
}

/** Updates the row `id` of `table` with `fields` and answers the stored row. */
export async function updateStudioRow<Row extends { readonly id: string; readonly updated_at: string }>(
  client: TolvaranClient,
  actor: Actor,
  table: string,
  demoRows: () => Row[],
  id: string,
  fields: Partial<Row>,
  thing: string,
): Promise<Row> {
  if (!isDemo(client)) return row<Row>(requireRaw(client).from(table).update(fields as Record<string, unknown>).eq('id', id).select().single());
  const rows = demoRows();
  const before = rows.find((r) => r.id === id) ?? null;
  const next = replaceById(rows, id, fields, thing);
  recordDemoAudit(actor, 'update', table, id, before, next);
  return settle(next);
}

/** Deletes the row `id` of `table`. */
export async function deleteStudioRow<Row extends { readonly id: string }>(
  client: TolvaranClient,
  actor: Actor,
  table: string,
  demoRows: () => Row[],
  id: string,
  thing: string,
): Promise<void> {
  if (!isDemo(client)) return deleted(requireRaw(client).from(table).delete().eq('id', id));
  const gone = removeById(demoRows(), id, thing);
  recordDemoAudit(actor, 'delete', table, id, gone, null);
  await settle(undefined);
}

/**
 * A reader of the stored row whose `column` is `value`, for a check that
 * compares an edit with what is stored (live: one select, made only when the
 * check calls it; demo: the row in its list).
 */
export function storedRowReader(
  client: TolvaranClient,
  table: string,
  demoRows: () => readonly object[],
  value: string,
  column = 'id',
): () => Promise<Readonly<Record<string, unknown>> | null> {
  return () => {
    if (!isDemo(client)) return maybe(requireRaw(client).from(table).select('*').eq(column, value).maybeSingle());
    const found = demoRows().find((r) => (r as Record<string, unknown>)[column] === value);
    return settle((found as Readonly<Record<string, unknown>> | undefined) ?? null);
  };
}
