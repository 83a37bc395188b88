import { RouterProvider } from '@tanstack/react-router';
import { useEffect, useRef, useState } from 'react';
import { useRole } from '@/features/auth/session';
import { createAppRouter, type AppRouter } from './router';

export interface RoutedAppProps {
  /** Built once per mount by default; tests pass one over a memory history. */
  router?: AppRouter;
}

/**
 * The router bound to the session's acting role. Handing over a new context
 * alone does not re-run the guards, so every role change (sign-in, sign-out,
 * the demo switch) invalidates the matches: a partner who started on a staff
 * address is moved at once. The first load already runs under the role of
 * the first render, so that one is not loaded a second time.
 */
export function RoutedApp({ router: given }: RoutedAppProps) {
  const [router] = useState<AppRouter>(() => given ?? createAppRouter());
  const role = useRole();
  const loadedFor = useRef(role);
  useEffect(() => {
    if (loadedFor.current === role) return;
    loadedFor.current = role;
    void router.invalidate();
  }, [router, role]);
  return <RouterProvider router={router} context={{ role }} />;
}
