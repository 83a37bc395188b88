import { useState, type ReactNode } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { ENV, type EnvStatus } from '@/lib/env';
import { APP_VERSION } from '@/lib/version';
import { BootRefusal } from '@/components/chrome/BootRefusal';
import { ToastProvider } from '@/components/ui/Toast';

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

// Pass-through providers until the updates and session providers and the
// router land; each is replaced by its own module.
function UpdatesProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
function SessionProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
function RoutedApp() {
  return (
    <main className="flex min-h-screen items-center justify-center bg-bg text-fg">
      <h1 className="text-xl font-medium">
        Tolvaran Plim <span className="font-mono text-sm text-fg-muted">v{APP_VERSION}</span>
      </h1>
    </main>
  );
}

/**
 * The provider stack, outermost first. Toasts sit above the session because
 * sign-in reports failures through them; the updater needs no session and
 * starts on a timer, so it never delays boot.
 */
export function BootedApp() {
  const [queryClient] = useState(createQueryClient);
  return (
    <QueryClientProvider client={queryClient}>
      <ToastProvider>
        <UpdatesProvider>
          <SessionProvider>
            <RoutedApp />
          </SessionProvider>
        </UpdatesProvider>
      </ToastProvider>
    </QueryClientProvider>
  );
}

export interface AppProps {
  /** The build environment; tests pass their own. */
  readonly env?: EnvStatus;
}

/** A refused build renders the refusal alone: no cache, no providers, no backend client. */
export function App({ env = ENV }: AppProps) {
  if (env.mode === 'refused') return <BootRefusal status={env} />;
  return <BootedApp />;
}
