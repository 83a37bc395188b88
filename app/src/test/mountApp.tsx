import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory } from '@tanstack/react-router';
import { render } from '@testing-library/react';
import { ToastProvider } from '@/components/ui/Toast';
import { SessionProvider } from '@/features/auth/session';
import type { TolvaranClient } from '@/lib/supabase';
import { createAppRouter, RoutedApp } from '@/router';

/** The application's providers and router over a memory history, starting at `path`. */
export function mountApp(path: string, client: TolvaranClient, queryClient = new QueryClient()) {
  const history = createMemoryHistory({ initialEntries: [path] });
  const router = createAppRouter({ history });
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
