import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { ToastProvider } from '@/components/ui/Toast';
import { SessionProvider } from '@/features/auth/session';
import { createDemoClient } from '@/lib/demo';
import type { TolvaranClient } from '@/lib/supabase';

/** The query cache, toasts and a session over `client` (the demo store by default), for components that read data. */
export function dataProviders(client: TolvaranClient = createDemoClient(), queryClient = new QueryClient()) {
  return function DataProviders({ children }: { children: ReactNode }) {
    return (
      <QueryClientProvider client={queryClient}>
        <ToastProvider>
          <SessionProvider client={client}>{children}</SessionProvider>
        </ToastProvider>
      </QueryClientProvider>
    );
  };
}
