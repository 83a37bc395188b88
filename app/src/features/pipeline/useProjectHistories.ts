import { useEffect, useState } from 'react';
import { QueryObserver, useQueryClient } from '@tanstack/react-query';
import { dataKeys, listTransitions } from '@/lib/data';
import type { TolvaranClient } from '@/lib/supabase';
import type { StageTransitionRow } from '@/lib/supabase';

export type TransitionsById = ReadonlyMap<string, readonly StageTransitionRow[]>;

/** Observers set up per task, so ten thousand projects never hold the page for long. */
export const HISTORY_SLICE = 250;
/** Answers gathered this long into one new map: the board re-sorts once per batch, not once per project. */
export const HISTORY_BATCH_MS = 50;

const NONE: TransitionsById = new Map();

function historyRead(client: TolvaranClient, id: string) {
  return {
    queryKey: dataKeys.stage.transitions(id),
    // The development fill's synthetic rows have no history to read.
    queryFn: () => (id.startsWith('devfill-') ? Promise.resolve([]) : listTransitions(client, id)),
  };
}

/**
 * Each project's stage history, under the key the project screen shares, one
 * observed read per project (staleness, focus refetch and the cache's keep
 * alive are those of any read). The observers are plain ones in a list: the
 * combined observer of a query array redoes work over the whole array on
 * every answer, which at thousands of projects holds the page for minutes.
 * A project whose history has not arrived has no entry.
 */
export function useProjectHistories(client: TolvaranClient, ids: readonly string[]): TransitionsById {
  const queryClient = useQueryClient();
  const [histories, setHistories] = useState<TransitionsById>(NONE);
  useEffect(() => {
    if (ids.length === 0) {
      setHistories(NONE);
      return;
    }
    const observers: { id: string; observer: QueryObserver<readonly StageTransitionRow[]> }[] = [];
    const unsubscribe: (() => void)[] = [];
    let batch: ReturnType<typeof setTimeout> | undefined;
    let slice: ReturnType<typeof setTimeout> | undefined;
    const publish = () => {
      batch = undefined;
      const map = new Map<string, readonly StageTransitionRow[]>();
      for (const { id, observer } of observers) {
        const data = observer.getCurrentResult().data;
        if (data) map.set(id, data);
      }
      setHistories(map);
    };
    const changed = () => {
      if (batch === undefined) batch = setTimeout(publish, HISTORY_BATCH_MS);
    };
    let at = 0;
    const observeSlice = () => {
      slice = undefined;
      const end = Math.min(ids.length, at + HISTORY_SLICE);
      for (; at < end; at += 1) {
        const id = ids[at];
        const observer = new QueryObserver<readonly StageTransitionRow[]>(queryClient, historyRead(client, id));
        observers.push({ id, observer });
        unsubscribe.push(observer.subscribe(changed));
      }
      // Histories already in the cache count at once.
      changed();
      if (at < ids.length) slice = setTimeout(observeSlice, 0);
    };
    observeSlice();
    return () => {
      if (slice !== undefined) clearTimeout(slice);
      if (batch !== undefined) clearTimeout(batch);
      for (const stop of unsubscribe) stop();
    };
  }, [client, queryClient, ids]);
  return histories;
}
