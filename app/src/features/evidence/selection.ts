// Which project the Evidence screen reads, and which it offers: a project
// named in the address wins, archived or not, so history stays reachable.
import { partitionArchived } from '@/lib/data';
import type { ProjectRow } from '@/lib/supabase';
import { projectLabel } from './useEvidence';

export interface ProjectSelection {
  readonly live: readonly ProjectRow[];
  readonly archived: readonly ProjectRow[];
  readonly offered: readonly ProjectRow[];
  readonly selected: ProjectRow | null;
  /** The address named an archived project. */
  readonly forcedArchived: boolean;
  readonly listArchived: boolean;
}

export function projectSelection(projects: readonly ProjectRow[], routedId: string | null, showArchived: boolean): ProjectSelection {
  const { live, archived } = partitionArchived(projects, (p) => p);
  const routed = routedId ? (projects.find((p) => p.id === routedId) ?? null) : null;
  const forcedArchived = routed !== null && routed.status === 'archived';
  const listArchived = showArchived || forcedArchived;
  const offered = listArchived ? [...live, ...archived] : live;
  return { live, archived, offered, selected: routed ?? offered[0] ?? null, forcedArchived, listArchived };
}

export function projectOptions(offered: readonly ProjectRow[]): { value: string; label: string }[] {
  return offered.map((p) => ({ value: p.id, label: p.status === 'archived' ? `${projectLabel(p)} · archived` : projectLabel(p) }));
}
