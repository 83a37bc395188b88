import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { dataKeys, listAuditLog, nextAuditCursor } from '@/lib/data';
import { AUDIT_PAGE_SIZE, type AuditAction, type AuditCursor, type AuditLogQuery, type PlimAuditLogRow, type TolvaranClient } from '@/lib/supabase';

export interface AuditFilters {
  readonly table?: string;
  readonly action?: AuditAction;
  readonly actor?: string;
}

function queryOf(filters: AuditFilters, before?: AuditCursor): AuditLogQuery {
  return {
    ...(filters.table ? { table: filters.table } : {}),
    ...(filters.action ? { action: filters.action } : {}),
    ...(filters.actor ? { actorId: filters.actor } : {}),
    ...(before ? { before } : {}),
    limit: AUDIT_PAGE_SIZE,
  };
}

function keyOf(filters: AuditFilters, before?: AuditCursor) {
  return dataKeys.audit.page({
    table: filters.table ?? null,
    action: filters.action ?? null,
    actorId: filters.actor ?? null,
    before: before ?? null,
  });
}

// The further pages belong to one first page: when its data changes (a new
// filter, or a refetch that brought other rows) they no longer follow it.
interface Further {
  readonly base: readonly PlimAuditLogRow[] | undefined;
  readonly pages: readonly (readonly PlimAuditLogRow[])[];
  readonly cursor: AuditCursor | null;
}

/**
 * The log as keyset pages: the first under its own query, each further one
 * fetched through the query cache on demand. Nothing ever counts the log,
 * which grows underneath.
 */
export function useAuditPages(client: TolvaranClient, filters: AuditFilters, enabled: boolean) {
  const qc = useQueryClient();
  const first = useQuery({
    queryKey: keyOf(filters),
    queryFn: () => listAuditLog(client, queryOf(filters)),
    enabled,
  });
  const [further, setFurther] = useState<Further>({ base: undefined, pages: [], cursor: null });
  const [inFlight, setInFlight] = useState(false);
  const [moreError, setMoreError] = useState<{ base: unknown; error: unknown } | null>(null);

  const base = first.data;
  const current = further.base === base && base !== undefined ? further : null;
  const pages = base === undefined ? [] : [base, ...(current?.pages ?? [])];
  const cursor = base === undefined ? null : current ? current.cursor : nextAuditCursor(base);
  const rows = pages.flat();

  const loadMore = async () => {
    if (cursor === null || inFlight || base === undefined) return;
    setInFlight(true);
    setMoreError(null);
    try {
      const page = await qc.fetchQuery({
        queryKey: keyOf(filters, cursor),
        queryFn: () => listAuditLog(client, queryOf(filters, cursor)),
      });
      setFurther((prev) => {
        const held = prev.base === base ? prev.pages : [];
        return { base, pages: [...held, page], cursor: nextAuditCursor(page) };
      });
    } catch (error) {
      setMoreError({ base, error });
    } finally {
      setInFlight(false);
    }
  };

  return {
    first,
    rows,
    hasMore: cursor !== null,
    loadingMore: inFlight,
    moreError: moreError && moreError.base === base ? moreError.error : null,
    loadMore,
  };
}
