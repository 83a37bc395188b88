import { createAppRouter, type AppRouter } from '@/router';

/**
 * Builds the application's router and starts fetching the screen the window
 * opened on, so its chunks load while boot waits for the backend's. The
 * address is resolved as the first load will resolve it (no role known yet,
 * so `/` goes where a cold start goes); a failed fetch is left to that load
 * to meet and report.
 */
export function startFirstScreen(make: () => AppRouter = createAppRouter): AppRouter {
  const router = make();
  // The address is whatever the window holds, not one of the typed paths.
  router.preloadRoute({ href: router.latestLocation.href } as never).catch(() => {});
  return router;
}
