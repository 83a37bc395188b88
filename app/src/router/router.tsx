import { createHashHistory, createRouter, type RouterHistory } from '@tanstack/react-router';
import { parseSearch, stringifySearch } from '@/lib/routeSearch';
import { INITIAL_ROUTER_CONTEXT, type AppRouterContext } from './context';
import { RouteError } from './RouteError';
import { NotFoundShell } from './AppShell';
import { routeTree } from './routes';

export type AppRouterHistory = RouterHistory;

export interface AppRouterOptions {
  /** Hash history by default; tests pass a memory history. */
  history?: AppRouterHistory;
  context?: AppRouterContext;
  isServer?: boolean;
  origin?: string;
}


/**
 * Builds the router. Called from inside a component, never as the module
 * loads: creating the hash history touches the window.
 */
export function createAppRouter(options: AppRouterOptions = {}) {
  return createRouter({
    routeTree,
    history: options.history ?? createHashHistory(),
    context: options.context ?? INITIAL_ROUTER_CONTEXT,
    ...(options.isServer !== undefined ? { isServer: options.isServer } : {}),
    ...(options.origin !== undefined ? { origin: options.origin } : {}),
    defaultPreload: 'intent',
    defaultErrorComponent: RouteError,
    defaultNotFoundComponent: NotFoundShell,
    // The window never scrolls; the frame's main region does.
    scrollRestoration: false,
    // Search values stay the plain text of the address: every whitelist judges text.
    parseSearch,
    stringifySearch,
    search: { strict: true },
  });
}

export type AppRouter = ReturnType<typeof createAppRouter>;

declare module '@tanstack/react-router' {
  interface Register {
    router: AppRouter;
  }
}
