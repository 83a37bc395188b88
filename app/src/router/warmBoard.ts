import { useCallback, useEffect } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { whenIdle } from '@/lib/idle';
import { useSession } from '@/features/auth/session';
import { mayVisit } from '@/lib/roles';
import type { AppRoleName } from '@/lib/supabase';
import { PipelineScreen } from './screens';

/**
 * The board's script, and then its workspace reads and first layout into the
 * cache, for the role in session.
 */
export function useBoardWarmer(role: AppRoleName | null): () => Promise<unknown> {
  const queryClient = useQueryClient();
  const { client } = useSession();
  return useCallback(
    () =>
      Promise.all([
        PipelineScreen.preload?.(),
        import('@/features/pipeline/boardReads').then((reads) => reads.prepareBoard(queryClient, client, role)),
      ]),
    [queryClient, client, role],
  );
}

/**
 * The board is where a studio role starts and returns to, so its script and
 * its reads are fetched in the first idle moment after sign-in: the first
 * visit then paints in one commit instead of waiting on the chunk and the
 * answers. Roles confined elsewhere fetch nothing.
 */
export function useWarmBoard(role: AppRoleName | null, load: () => unknown): void {
  const allowed = role !== null && mayVisit(role, '/pipeline');
  useEffect(() => {
    if (!allowed) return;
    return whenIdle(() => void load());
  }, [allowed, load]);
}
