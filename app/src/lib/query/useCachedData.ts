import { hashKey, useQueryClient, type QueryKey } from '@tanstack/react-query';
import { useCallback, useSyncExternalStore } from 'react';

/**
 * What the query cache holds under `queryKey`, or undefined, without ever
 * reading it: for a frame or a palette that names a record the screen below
 * has read. It watches the cache instead of observing the query, because an
 * observer hands its options to the query it shares with the screen, and an
 * observer without a reader would leave the screen's next refetch with none.
 * `listen` false stops re-rendering on changes; each render still reads the
 * cache as it stands.
 */
export function useCachedData<T>(queryKey: QueryKey, { listen = true }: { listen?: boolean } = {}): T | undefined {
  const qc = useQueryClient();
  const hash = hashKey(queryKey);
  const subscribe = useCallback(
    (changed: () => void) => {
      if (!listen) return () => {};
      return qc.getQueryCache().subscribe((event) => {
        if (event.query.queryHash === hash) changed();
      });
    },
    [qc, hash, listen],
  );
  const read = useCallback(() => qc.getQueryCache().get<T>(hash)?.state.data, [qc, hash]);
  return useSyncExternalStore(subscribe, read, read);
}
