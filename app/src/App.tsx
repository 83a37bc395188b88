import { useState } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { ENV, type EnvStatus } from '@/lib/env';
import { BootRefusal } from '@/components/chrome/BootRefusal';
import { ToastProvider } from '@/components/ui/Toast';
import { SessionProvider } from '@/features/auth/session';
import { UpdatesProvider } from '@/lib/updates';
import type { AppSession } from '@/lib/supabase';
import { RoutedApp, type AppRouter } from '@/router';

/**
 * Query defaults for every read: fresh for 30 s, refetched when the window
 * regains focus (the application's whole synchronisation story), one retry.
 */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: { staleTime: 30_000, refetchOnWindowFocus: true, retry: 1 },
    },
  });
}

/**
 * The provider stack, outermost first. Toasts sit above the session because
 * sign-in reports failures through them; the updater needs no session and
 * starts on a timer, so it never delays boot.
 */
export function BootedApp({ router, session, queryClient: given }: { router?: AppRouter; session?: AppSession | null; queryClient?: QueryClient }) {
  const [queryClient] = useState(() => given ?? createQueryClient());
  return (
    <QueryClientProvider client={queryClient}>
      <ToastProvider>
        <UpdatesProvider>
          <SessionProvider {...(session !== undefined ? { initial: session } : {})}>
            <RoutedApp {...(router ? { router } : {})} />
          </SessionProvider>
        </UpdatesProvider>
      </ToastProvider>
    </QueryClientProvider>
  );
}

export interface AppProps {
  /** The build environment; tests pass their own. */
  readonly env?: EnvStatus;
  /** The router boot made early to fetch the first screen; built on mount otherwise. */
  readonly router?: AppRouter;
  /** The session boot read before mounting, when the client had it at once; read on mount otherwise. */
  readonly session?: AppSession | null;
  /** The cache boot read the first screen's answers into; made on mount otherwise. */
  readonly queryClient?: QueryClient;
}

/** A refused build renders the refusal alone: no cache, no providers, no backend client. */
export function App({ env = ENV, router, session, queryClient }: AppProps) {
  if (env.mode === 'refused') return <BootRefusal status={env} />;
  return <BootedApp {...(router ? { router } : {})} {...(session !== undefined ? { session } : {})} {...(queryClient ? { queryClient } : {})} />;
}
