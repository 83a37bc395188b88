import { Outlet, rootRouteId, useRouterState } from '@tanstack/react-router';
import { createContext, useContext, type ReactNode } from 'react';
import { AppFrame } from '@/frame/AppFrame';
import { RouteConfinement } from '@/frame/RouteConfinement';
import { AuthGate } from '@/features/auth/AuthGate';
import { useRole } from '@/features/auth/session';
import { dataKeys } from '@/lib/data/keys';
import { useCachedData } from '@/lib/query/useCachedData';
import type { ClientRow, ProjectRow } from '@/lib/supabase';
import { DEFAULT_TITLE, NOT_FOUND_TITLE } from './context';
import { NotFoundScreen } from './NotFoundScreen';
import { useBoardWarmer, useWarmBoard } from './warmBoard';

/** The first path segment after a prefix such as "/projects/", or empty. */
export function recordIdAfter(pathname: string, prefix: string): string {
  if (!pathname.startsWith(prefix)) return '';
  return pathname.slice(prefix.length).split('/')[0] ?? '';
}

/**
 * The name of the record the address names, read from the query cache and
 * never fetched: the screen below puts the row there. Both are always read
 * so the hooks' order never changes between routes.
 */
export function useRecordSubtitle(pathname: string): string | undefined {
  const projectId = recordIdAfter(pathname, '/projects/');
  const clientId = recordIdAfter(pathname, '/clients/');
  const project = useCachedData<ProjectRow | null>(dataKeys.projects.detail(projectId));
  const client = useCachedData<ClientRow | null>(dataKeys.clients.detail(clientId));
  if (projectId) return project?.name || undefined;
  if (clientId) return client?.business_name || undefined;
  return undefined;
}

function useFrameFacts() {
  return useRouterState({
    select: (s) => {
      let title: string = DEFAULT_TITLE;
      let bleed = false;
      let notFound = false;
      for (const m of s.matches) {
        if (m.staticData?.title) title = m.staticData.title;
        if (m.staticData?.bleed !== undefined) bleed = m.staticData.bleed;
        // A missed address marks the match it is missed beneath (the root, or
        // the layout when its first segment is known), not a status.
        if (m.status === 'notFound' || m._notFound) notFound = true;
      }
      // The path of what is drawn, not of a navigation still pending: while a
      // redirect is under way the old screen stays mounted and must stay judged.
      // The drawn matches' leaf changes in the very commit that draws the new
      // screen, so the frame follows it in that commit rather than in one of
      // its own once the navigation settles; an address nothing matched has
      // no leaf of its own and is judged by the settled location.
      const leaf = s.matches[s.matches.length - 1];
      const pathname = !notFound && leaf && leaf.routeId !== rootRouteId ? leaf.pathname : (s.resolvedLocation ?? s.location).pathname;
      return { pathname, title: notFound ? NOT_FOUND_TITLE : title, bleed };
    },
    structuralSharing: true,
  });
}

// Set inside the frame, so an address missed beneath the layout draws its
// not-found screen in the frame already standing instead of a second frame.
const InsideFrame = createContext(false);

function GatedFrame({ children, title: forcedTitle }: { children: ReactNode; title?: string }) {
  const { pathname, title, bleed } = useFrameFacts();
  const subtitle = useRecordSubtitle(pathname);
  const role = useRole();
  useWarmBoard(role, useBoardWarmer(role));
  return (
    <AuthGate>
      <RouteConfinement path={pathname}>
        <AppFrame pathname={pathname} title={forcedTitle ?? title} {...(subtitle ? { subtitle } : {})} bleed={bleed} role={role}>
          <InsideFrame.Provider value>{children}</InsideFrame.Provider>
        </AppFrame>
      </RouteConfinement>
    </AuthGate>
  );
}

/** The frame of every gated route: sign-in gate, confinement, then the frame. */
export function AppShell() {
  return (
    <GatedFrame>
      <Outlet />
    </GatedFrame>
  );
}

/**
 * An address the table does not match, still gated and confined: the frame
 * titled "Not found" around the not-found screen, or the screen alone where
 * the frame already stands.
 */
export function NotFoundShell() {
  if (useContext(InsideFrame)) return <NotFoundScreen />;
  return (
    <GatedFrame title={NOT_FOUND_TITLE}>
      <NotFoundScreen />
    </GatedFrame>
  );
}
