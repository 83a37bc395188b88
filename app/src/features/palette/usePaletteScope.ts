import { useQuery, type QueryKey } from '@tanstack/react-query';
import { useRouterState } from '@tanstack/react-router';
import { useMemo } from 'react';
import { useSession } from '@/features/auth/session';
import { loadBriefIndex, briefIndexKey } from '@/features/brief/register/briefIndex';
import { dataKeys, listClients, listContracts, listCosts, listDocs, listProjects } from '@/lib/data';
import { LIBRARY_QUERY_KEY, loadLibrary } from '@/lib/library';
import { useCachedData } from '@/lib/query/useCachedData';
import type { DocRow } from '@/lib/supabase';
import { can, mayVisit } from '@/lib/roles';
import type { BriefRow } from '@/lib/supabase';
import { EMPTY_SCOPE, type PaletteScope } from './registry';
import {
  paletteBriefs,
  paletteClients,
  paletteContracts,
  paletteCosts,
  paletteFocus,
  paletteProjects,
  paletteTeam,
} from './scope';

const NONE: readonly never[] = [];

// Live documents only: an archived one has left the rail.
function paletteDocs(docs: readonly DocRow[]) {
  return docs.filter((d) => !d.is_archived).map((d) => ({ slug: d.slug, title: d.title, category: d.category }));
}

/**
 * One scope read: on the key of the screen that shows the same data, so a
 * visited screen leaves the palette warm, and only while `enabled`. A read
 * not answered yet, disabled or failed contributes nothing. A disabled read
 * does not even listen: the closed palette sits in every screen's frame, and
 * would otherwise be drawn again each time a screen reads the same key.
 */
function useScopeRead<Data, Out>(
  enabled: boolean,
  queryKey: QueryKey,
  load: () => Promise<Data>,
  reduce: (data: Data) => Out[],
): readonly Out[] {
  const query = useQuery({ queryKey, queryFn: load, enabled, subscribed: enabled });
  const rows = enabled && query.status === 'success' ? query.data : null;
  return useMemo(() => (rows ? reduce(rows) : NONE), [rows, reduce]);
}

function useRouteFocusFacts() {
  return useRouterState({
    select: (s) => {
      const params = (s.matches[s.matches.length - 1]?.params ?? {}) as Record<string, string | undefined>;
      return { projectId: params.projectId, briefId: params.briefId };
    },
    structuralSharing: true,
  });
}

/** What the palette knows while open; nothing is read while it is closed. */
export function usePaletteScope(open: boolean): PaletteScope {
  const { client, session } = useSession();
  const role = session?.profile.role ?? null;

  const projects = useScopeRead(open, dataKeys.projects.list(), () => listProjects(client), paletteProjects);
  const team = useScopeRead(
    open && can(role, 'team.manage'),
    dataKeys.profiles.list(),
    () => client.db.listProfiles(),
    paletteTeam,
  );

  const clients = useScopeRead(open && can(role, 'clients.manage'), dataKeys.clients.list(), () => listClients(client), paletteClients);
  const briefs = useScopeRead(open && mayVisit(role, '/briefs'), briefIndexKey, () => loadBriefIndex(client), paletteBriefs);
  const contracts = useScopeRead(
    open && can(role, 'agreements.manage'),
    dataKeys.agreements.contracts(),
    () => listContracts(client),
    paletteContracts,
  );
  const costs = useScopeRead(open && can(role, 'costs.view'), dataKeys.costs.list(), () => listCosts(client), paletteCosts);
  const brainDocs = useScopeRead(open && can(role, 'brain.view'), dataKeys.brain.docs(), () => listDocs(client), paletteDocs);
  // The same entry the Playbook screen loads, so a visited Playbook leaves it warm.
  const library = useQuery({ queryKey: LIBRARY_QUERY_KEY, queryFn: loadLibrary, enabled: open, subscribed: open, staleTime: 30_000 });
  const playbook = library.data?.status === 'ready' ? library.data.search : null;

  // The focus is read from the route every time, never remembered; the
  // brief row is the one the editor cached, read from the cache and never fetched.
  const route = useRouteFocusFacts();
  const brief = useCachedData<BriefRow | null>(dataKeys.briefs.detail(route.briefId ?? ''), { listen: open });
  const cachedBrief = route.briefId ? brief : null;

  return useMemo<PaletteScope>(() => {
    if (!open) return { ...EMPTY_SCOPE, role };
    return {
      ...EMPTY_SCOPE,
      role,
      projects,
      clients,
      briefs,
      contracts,
      costs,
      team,
      brainDocs,
      playbook,
      focus: paletteFocus(route, projects, cachedBrief),
    };
  }, [open, role, projects, clients, briefs, contracts, costs, team, brainDocs, playbook, route, cachedBrief]);
}
