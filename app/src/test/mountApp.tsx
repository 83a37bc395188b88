import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory } from '@tanstack/react-router';
import { render, waitFor } from '@testing-library/react';
import { afterAll, expect } from 'vitest';
import { WAIT_CEILING_MS } from '@/test/ceilings';
import { ToastProvider } from '@/components/ui/Toast';
import { SessionProvider } from '@/features/auth/session';
import type { AppRoleName, TolvaranClient } from '@/lib/supabase';
import { createAppRouter, RoutedApp, type AppRouter } from '@/router';

type MountedApp = { queryClient: QueryClient; router: AppRouter };

const mounted = new Set<MountedApp>();


const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const busy = ({ queryClient, router }: MountedApp) =>
  queryClient.isFetching() > 0 || queryClient.isMutating() > 0 || router.state.isLoading;

// A test ends as soon as it has seen what it looks for, often while the app it
// mounted is still reading or fetching a screen's script. The page's
// environment is taken down after the file's last test; whatever was still in
// flight would then land on a page that is gone. Each file lets its apps
// finish first, under the one wait ceiling.
afterAll(async () => {
  const deadline = Date.now() + WAIT_CEILING_MS;
  while ([...mounted].some(busy) && Date.now() < deadline) await pause(50);
  await pause(100);
  mounted.clear();
});

/** The application's providers and router over a memory history, starting at `path`. */
export function mountApp(path: string, client: TolvaranClient, queryClient = new QueryClient()) {
  const history = createMemoryHistory({ initialEntries: [path] });
  const router = createAppRouter({ history });
  mounted.add({ queryClient, router });
  render(
    <QueryClientProvider client={queryClient}>
      <ToastProvider>
        <SessionProvider client={client}>
          <RoutedApp router={router} />
        </SessionProvider>
      </ToastProvider>
    </QueryClientProvider>,
  );
  return { router, history };
}

/**
 * Waits until the router's guards see `role`. A mounted app reaches its first
 * address before the session has answered, so a step that the role decides
 * (where "/" lands, whether an address is turned away) waits for this rather
 * than for the address.
 */
export async function roleReached(router: AppRouter, role: AppRoleName | null) {
  await waitFor(() => expect(router.options.context.role).toBe(role));
}
