import type { QueryClient } from '@tanstack/react-query';
import { QueryClientProvider } from '@tanstack/react-query';
import { render } from '@testing-library/react';
import { Profiler } from 'react';
import { ToastProvider } from '@/components/ui/Toast';
import { SessionProvider } from '@/features/auth/session';
import type { AppSession, TolvaranClient } from '@/lib/supabase';
import { RoutedApp, type AppRouter } from '@/router';

/**
 * The application's providers and `router` under a profiler that counts React
 * commits, each counted as it lands (its changes already in the document), and
 * notes the commit that first drew a carded board lane.
 */
export function mountCountingCommits(router: AppRouter, client: TolvaranClient, queryClient: QueryClient, session: AppSession | null) {
  let commits = 0;
  let boardDrawnAt: number | undefined;
  const onCommit = () => {
    commits += 1;
    if (boardDrawnAt === undefined && document.querySelector('[data-board-lanes] li')) boardDrawnAt = commits;
  };
  render(
    <Profiler id="app" onRender={onCommit}>
      <QueryClientProvider client={queryClient}>
        <ToastProvider>
          <SessionProvider client={client} initial={session}>
            <RoutedApp router={router} />
          </SessionProvider>
        </ToastProvider>
      </QueryClientProvider>
    </Profiler>,
  );
  return { commits: () => commits, boardDrawnAt: () => boardDrawnAt };
}
