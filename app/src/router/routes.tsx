import { createRootRouteWithContext, createRoute, redirect, type AnyRoute } from '@tanstack/react-router';
import { confinedRedirect, homeFor } from '@/lib/roles';
import {
  auditSearch,
  clientsSearch,
  contractsSearch,
  libraryDocSearch,
  noSearch,
  pipelineSearch,
  projectSearch,
  sameSearch,
  settingsSearch,
} from '@/lib/routeSearch';
import { AppShell } from './AppShell';
import type { AppRouterContext } from './context';
import * as S from './screens';

// No route declares a not-found component of its own: the router's default
// draws every missed address (see createAppRouter). A route that declares
// one is wrapped in a boundary that draws again on every change of address
// and load status, one React commit each, though nothing here throws a
// not-found while drawing.
const rootRoute = createRootRouteWithContext<AppRouterContext>()({});

const indexRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: '/',
  validateSearch: noSearch,
  beforeLoad: ({ context }) => {
    throw redirect({ to: homeFor(context.role), replace: true });
  },
  component: () => null,
});

// The one gated layout: every application route sits beneath it, so none can
// be added without the sign-in gate, confinement and the frame.
const appLayout = createRoute({
  getParentRoute: () => rootRoute,
  id: '_app',
  component: AppShell,
});

// The layout's guard, run before each load of any route beneath it. The
// layout hands it to each of its routes (gatedRoute) rather than holding it
// itself: a guard on the layout's own match would mark that match fetching
// and settled again on every navigation, two React commits of the frame
// before the new screen is drawn. An address nothing beneath the layout
// matches loads no route of the table; the frame's own confinement turns
// a confined role away from it.
function layoutGuard({ context, location, matches }: { context: AppRouterContext; location: { pathname: string; search: unknown }; matches: readonly { routeId: string }[] }) {
  const to = confinedRedirect(context.role, location.pathname);
  if (to) throw redirect({ to, replace: true });
  // Drop whatever the matched route does not whitelist from the address
  // itself, so nothing downstream can read a key it never asked for.
  // This runs on every navigation (link, palette, Back/Forward), not only
  // the first: the router merges a route's validated search over the raw
  // one, so only a redirect to the cleaned address can drop a key.
  const leaf = matches[matches.length - 1];
  const whitelist = leaf ? searchWhitelistOf(leaf.routeId) : undefined;
  const raw = location.search as Record<string, unknown>;
  if (whitelist) {
    const cleaned = whitelist(raw);
    if (!sameSearch(raw, cleaned)) {
      throw redirect({ to: location.pathname, search: cleaned, replace: true } as never);
    }
  }
}

const child = () => appLayout;

const pipelineRoute = createRoute({ getParentRoute: child, path: '/pipeline', staticData: { title: 'Pipeline' }, validateSearch: pipelineSearch, component: S.PipelineScreen });
const projectsRoute = createRoute({
  getParentRoute: child,
  path: '/projects',
  validateSearch: noSearch,
  beforeLoad: () => {
    throw redirect({ to: '/pipeline', replace: true });
  },
  component: () => null,
});
const projectRoute = createRoute({ getParentRoute: child, path: '/projects/$projectId', staticData: { title: 'Project' }, validateSearch: projectSearch, component: S.ProjectScreen });
const projectBriefRoute = createRoute({ getParentRoute: child, path: '/projects/$projectId/brief', staticData: { title: 'Brief builder' }, validateSearch: noSearch, component: S.BriefBuilderScreen });
const briefsRoute = createRoute({ getParentRoute: child, path: '/briefs', staticData: { title: 'Briefs' }, validateSearch: noSearch, component: S.BriefsScreen });
const briefNewRoute = createRoute({ getParentRoute: child, path: '/briefs/new', staticData: { title: 'New brief' }, validateSearch: noSearch, component: S.BriefBuilderScreen });
const briefRoute = createRoute({ getParentRoute: child, path: '/briefs/$briefId', staticData: { title: 'Brief builder' }, validateSearch: noSearch, component: S.BriefBuilderScreen });
const evidenceRoute = createRoute({ getParentRoute: child, path: '/evidence', staticData: { title: 'Evidence' }, validateSearch: noSearch, component: S.EvidenceScreen });
const evidenceProjectRoute = createRoute({ getParentRoute: child, path: '/evidence/$projectId', staticData: { title: 'Evidence' }, validateSearch: noSearch, component: S.EvidenceScreen });
// The Playbook and the guide are one reader: its rail runs the content area's
// full height beside a pane that scrolls on its own, so they own their edges.
const libraryRoute = createRoute({ getParentRoute: child, path: '/library', staticData: { title: 'Playbook', bleed: true }, validateSearch: noSearch, component: S.LibraryScreen });
const libraryDocRoute = createRoute({ getParentRoute: child, path: '/library/$', staticData: { title: 'Playbook', bleed: true }, validateSearch: libraryDocSearch, component: S.LibraryDocScreen });
const guideRoute = createRoute({ getParentRoute: child, path: '/guide', staticData: { title: 'How to use', bleed: true }, validateSearch: noSearch, component: S.GuideScreen });
const guideSectionRoute = createRoute({ getParentRoute: child, path: '/guide/$sectionId', staticData: { title: 'How to use', bleed: true }, validateSearch: noSearch, component: S.GuideSectionScreen });
const settingsRoute = createRoute({ getParentRoute: child, path: '/settings', staticData: { title: 'Settings' }, validateSearch: settingsSearch, component: S.SettingsScreen });
const portalRoute = createRoute({ getParentRoute: child, path: '/portal', staticData: { title: 'Portal' }, validateSearch: noSearch, component: S.PortalScreen });
const economicsRoute = createRoute({ getParentRoute: child, path: '/economics', staticData: { title: 'Economics' }, validateSearch: noSearch, component: S.EconomicsScreen });
const teamRoute = createRoute({ getParentRoute: child, path: '/team', staticData: { title: 'Team' }, validateSearch: noSearch, component: S.TeamScreen });
const clientsRoute = createRoute({ getParentRoute: child, path: '/clients', staticData: { title: 'Clients' }, validateSearch: clientsSearch, component: S.ClientsScreen });
const clientRoute = createRoute({ getParentRoute: child, path: '/clients/$clientId', staticData: { title: 'Client' }, validateSearch: noSearch, component: S.ClientScreen });
const costsRoute = createRoute({ getParentRoute: child, path: '/costs', staticData: { title: 'Costs' }, validateSearch: noSearch, component: S.CostsScreen });
const insightsRoute = createRoute({ getParentRoute: child, path: '/insights', staticData: { title: 'Insights' }, validateSearch: noSearch, component: S.InsightsScreen });
const brainRoute = createRoute({ getParentRoute: child, path: '/brain', staticData: { title: 'Knowledge base' }, validateSearch: noSearch, component: S.BrainScreen });
const brainDocRoute = createRoute({ getParentRoute: child, path: '/brain/$slug', staticData: { title: 'Knowledge base' }, validateSearch: noSearch, component: S.BrainDocScreen });
const referenceRoute = createRoute({ getParentRoute: child, path: '/reference', staticData: { title: 'Pricing & Stack' }, validateSearch: noSearch, component: S.ReferenceScreen });
const auditRoute = createRoute({ getParentRoute: child, path: '/audit', staticData: { title: 'Audit' }, validateSearch: auditSearch, component: S.AuditScreen });
const contractsRoute = createRoute({ getParentRoute: child, path: '/contracts', staticData: { title: 'Contracts' }, validateSearch: contractsSearch, component: S.ContractsScreen });
const contractRoute = createRoute({ getParentRoute: child, path: '/contracts/$agreementId', staticData: { title: 'Contracts' }, validateSearch: noSearch, component: S.ContractsScreen });
const homeRoute = createRoute({ getParentRoute: child, path: '/home', staticData: { title: 'Home' }, validateSearch: noSearch, component: S.HomeScreen });

const appRoutes = [
  pipelineRoute,
  projectsRoute,
  projectRoute,
  projectBriefRoute,
  briefsRoute,
  briefNewRoute,
  briefRoute,
  evidenceRoute,
  evidenceProjectRoute,
  libraryRoute,
  libraryDocRoute,
  guideRoute,
  guideSectionRoute,
  settingsRoute,
  portalRoute,
  economicsRoute,
  teamRoute,
  clientsRoute,
  clientRoute,
  costsRoute,
  insightsRoute,
  brainRoute,
  brainDocRoute,
  referenceRoute,
  auditRoute,
  contractsRoute,
  contractRoute,
  homeRoute,
] as const;

// Each route beneath the layout runs the layout's guard first, then its own.
for (const route of appRoutes) {
  const own = route.options.beforeLoad as ((ctx: never) => unknown) | undefined;
  route.update({
    beforeLoad: (ctx: Parameters<typeof layoutGuard>[0]) => {
      layoutGuard(ctx);
      return own?.(ctx as never);
    },
  } as never);
}

type SearchWhitelist = (raw: Record<string, unknown>) => Record<string, unknown>;

// Looked up when a navigation runs: a route's id is only assigned once the
// router builds the tree, so a table keyed by id at module load would be empty.
function searchWhitelistOf(routeId: string): SearchWhitelist | undefined {
  const route = appRoutes.find((r) => r.id === routeId);
  return route?.options.validateSearch as SearchWhitelist | undefined;
}

export const routeTree = rootRoute.addChildren([indexRoute, appLayout.addChildren(appRoutes)]);

/** The paths of a route and its descendants, depth-first in declaration order. */
export function collectRoutePaths(route: AnyRoute, base = ''): string[] {
  const options = route.options as { path?: string } | undefined;
  const path = !route.isRoot && options?.path !== undefined ? joinPath(base, options.path) : base;
  const own = !route.isRoot && options?.path !== undefined ? [path] : [];
  const children = (route.children ?? []) as AnyRoute[] | Record<string, AnyRoute>;
  const list = Array.isArray(children) ? children : Object.values(children);
  return [...own, ...list.flatMap((c) => collectRoutePaths(c, path))];
}

function joinPath(base: string, path: string): string {
  const joined = `${base.replace(/\/$/, '')}/${path.replace(/^\//, '')}`;
  return joined.length > 1 ? joined.replace(/\/$/, '') : '/';
}

export const ROUTE_PATHS: readonly string[] = collectRoutePaths(routeTree);
