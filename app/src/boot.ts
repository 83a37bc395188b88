import { createAppRouter, type AppRouter } from '@/router';
import { homeFor } from '@/lib/roles';
import type { AppSession, TolvaranClient } from '@/lib/supabase';

/**
 * Builds the application's router and starts fetching the screen the window
 * opened on, so its chunks load while boot waits for the backend's. The
 * address is resolved as the first load will resolve it (no role known yet,
 * so `/` goes where a cold start goes); a failed fetch is left to that load
 * to meet and report.
 */
export function startFirstScreen(make: () => AppRouter = createAppRouter): AppRouter {
  const router = make();
  // A cold start on / goes where a start without a role goes, whoever turns
  // out to be signed in (the guards still confine the role), even when the
  // session is known by the first load.
  if (router.latestLocation.pathname === '/') router.history.replace(homeFor(null));
  // The address is whatever the window holds, not one of the typed paths.
  router.preloadRoute({ href: router.history.location.href } as never).catch(() => {});
  return router;
}

/**
 * The session to mount with, when the client has it at once: the demo store
 * keeps it in memory, so the first render is already the signed-in screen
 * rather than "Restoring session" and a second render. The hosted client's
 * answer may wait on the network, so it is left to the session provider,
 * whose spinner says what is happening meanwhile (undefined).
 */
export async function sessionAtBoot(client: TolvaranClient): Promise<AppSession | null | undefined> {
  if (client.mode !== 'demo') return undefined;
  return client.auth.getSession().catch(() => undefined);
}
