import type { BriefIndex } from '@/features/brief/register/briefIndex';
import { CLIENT_STAGE_LABELS } from '@/features/clients/model';
import { CONTRACT_KIND_PILL_LABEL, contractCounterparty, contractTitle } from '@/features/contracts/model';
import { movesFrom } from '@/features/pipeline/model';
import type { AgreementBundle } from '@/lib/data/agreements';
import { ROLE_LABELS } from '@/lib/roles';
import type { BriefRow, ClientRow, CostRow, ProfileRow, ProjectRow } from '@/lib/supabase';
import type {
  PaletteBrief,
  PaletteClient,
  PaletteContract,
  PaletteCost,
  PaletteFocus,
  PaletteProject,
  PaletteTeamMember,
} from './registry';

// The reductions of the scope's reads to the few fields a command needs,
// and the focus, worked out from the route and the cache alone.

export function paletteProjects(rows: readonly ProjectRow[]): PaletteProject[] {
  return rows.map((p) => ({ id: p.id, name: p.name, clientName: p.client_name, stage: p.stage }));
}

export function paletteTeam(rows: readonly ProfileRow[]): PaletteTeamMember[] {
  return rows.map((p) => ({ id: p.id, name: p.display_name, roleLabel: ROLE_LABELS[p.role], email: p.email }));
}

export function paletteClients(rows: readonly ClientRow[]): PaletteClient[] {
  return rows.map((c) => ({ id: c.id, name: c.business_name, stage: CLIENT_STAGE_LABELS[c.stage] }));
}

// Live briefs only: an archived project's brief has left the register's main list.
export function paletteBriefs(index: BriefIndex): PaletteBrief[] {
  return index.entries.map(({ brief, project }) => ({
    id: brief.id,
    projectName: project.name,
    clientName: project.client_name,
    version: brief.version,
    status: brief.status,
  }));
}

export function paletteContracts(bundles: readonly AgreementBundle[]): PaletteContract[] {
  return bundles.map(({ agreement }) => ({
    id: agreement.id,
    title: contractTitle(agreement),
    counterparty: contractCounterparty(agreement),
    kindLabel: CONTRACT_KIND_PILL_LABEL[agreement.subject_kind],
  }));
}

export function paletteCosts(rows: readonly CostRow[]): PaletteCost[] {
  return rows.map((c) => ({ id: c.id, name: c.name, category: c.category }));
}

export interface RouteFocusFacts {
  /** The route's `projectId` parameter, when it has one. */
  readonly projectId?: string | undefined;
  /** The route's `briefId` parameter, when it has one. */
  readonly briefId?: string | undefined;
}

/**
 * The project the palette is opened about: the route's project, or on a
 * brief's own address the project of the brief row the editor has cached.
 * None while the project list is not loaded or does not hold the project;
 * whether the role may make a move is the project screen's answer.
 */
export function paletteFocus(
  route: RouteFocusFacts,
  projects: readonly PaletteProject[],
  cachedBrief: Pick<BriefRow, 'id' | 'project_id'> | null | undefined,
): PaletteFocus | null {
  const brief = route.briefId && cachedBrief?.id === route.briefId ? cachedBrief : null;
  const projectId = route.projectId || brief?.project_id;
  if (!projectId) return null;
  const project = projects.find((p) => p.id === projectId);
  if (!project) return null;
  const moves = movesFrom(project.stage);
  return {
    ...project,
    briefId: brief && brief.project_id === project.id ? brief.id : null,
    canAdvance: moves.some((m) => !m.bounce),
    canBounce: moves.some((m) => m.bounce),
  };
}
