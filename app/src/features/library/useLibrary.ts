import { useQuery } from '@tanstack/react-query';
import { LIBRARY_QUERY_KEY, loadLibrary } from '@/lib/library';

/** Fresh for 30 s, then re-read when the window regains focus, so a pull beside the app shows on return. */
export const LIBRARY_STALE_MS = 30_000;

export function useLibrary() {
  return useQuery({ queryKey: LIBRARY_QUERY_KEY, queryFn: loadLibrary, staleTime: LIBRARY_STALE_MS, refetchOnWindowFocus: true });
}
