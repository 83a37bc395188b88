import type { AppRoleName } from '@/lib/supabase';

/** All route guards see of the session. A null role is not known yet, never denied. */
export interface AppRouterContext {
  role: AppRoleName | null;
}

export const INITIAL_ROUTER_CONTEXT: AppRouterContext = { role: null };

/** The frame's title when no matched route names one. */
export const DEFAULT_TITLE = 'Tolvaran Plim';
export const NOT_FOUND_TITLE = 'Not found';

declare module '@tanstack/react-router' {
  interface StaticDataRouteOption {
    /** The top bar's title. */
    title?: string;
    /** The screen owns its edges and gets no page padding. */
    bleed?: boolean;
  }
}
