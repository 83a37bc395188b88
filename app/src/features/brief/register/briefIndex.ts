// The brief index: every brief version with its project, newest touch first,
// split into live and archived work. The register and the palette share it.
import { useQuery } from '@tanstack/react-query';
import { useSession } from '@/features/auth/session';
import { compareVersions } from '@/lib/brief';
import { dataKeys, isArchived, partitionArchived } from '@/lib/data';
import type { BriefRow, ProjectRow, TolvaranClient } from '@/lib/supabase';

export interface BriefIndexEntry {
  readonly brief: BriefRow;
  readonly project: ProjectRow;
}

export interface BriefIndex {
  readonly entries: readonly BriefIndexEntry[];
  readonly archivedEntries: readonly BriefIndexEntry[];
  readonly projects: readonly ProjectRow[];
  readonly archivedProjects: readonly ProjectRow[];
  /** Live projects with no draft and no signed brief: the ones a new draft is accepted for. */
  readonly startable: readonly ProjectRow[];
}

/** Under the briefs root, so a sweep of all brief keys refreshes it. */
export const briefIndexKey = [...dataKeys.briefs.all(), 'index'] as const;

function byVersion(a: string, b: string): number {
  try {
    return compareVersions(a, b);
  } catch {
    return a.localeCompare(b);
  }
}

export async function loadBriefIndex(client: TolvaranClient): Promise<BriefIndex> {
  const projects = await client.db.listProjects();
  const lists = await Promise.all(projects.map((project) => client.db.listBriefs(project.id)));
  const pairs: BriefIndexEntry[] = lists.flatMap((briefs, i) => briefs.map((brief) => ({ brief, project: projects[i] })));
  pairs.sort((a, b) => b.brief.updated_at.localeCompare(a.brief.updated_at) || byVersion(b.brief.version, a.brief.version));
  const entries = partitionArchived(pairs, (pair) => pair.project);
  const split = partitionArchived(projects, (project) => project);
  const briefsOf = new Map(projects.map((project, i) => [project.id, lists[i]]));
  const startable = split.live.filter(
    (project) => !(briefsOf.get(project.id) ?? []).some((brief) => brief.status === 'draft' || brief.status === 'signed'),
  );
  return { entries: entries.live, archivedEntries: entries.archived, projects: split.live, archivedProjects: split.archived, startable };
}

export function useBriefIndex() {
  const { client } = useSession();
  return useQuery({ queryKey: briefIndexKey, queryFn: () => loadBriefIndex(client) });
}

export interface BriefsStats {
  readonly drafts: number;
  readonly signed: number;
  /** Drafts whose only stored finding is the sign-off one: one signature away. */
  readonly awaitingSignature: number;
  readonly oldestDraft: { readonly days: number; readonly name: string } | null;
}

const DAY_MS = 86_400_000;

export function briefsStats(entries: readonly BriefIndexEntry[], now: number): BriefsStats {
  const live = entries.filter((entry) => !isArchived(entry.project));
  const drafts = live.filter((entry) => entry.brief.status === 'draft');
  let oldest: { days: number; name: string } | null = null;
  for (const entry of drafts) {
    const days = Math.max(0, Math.floor((now - Date.parse(entry.brief.created_at)) / DAY_MS));
    if (oldest === null || days > oldest.days) oldest = { days, name: entry.project.name };
  }
  return {
    drafts: drafts.length,
    signed: live.filter((entry) => entry.brief.status === 'signed').length,
    awaitingSignature: drafts.filter((entry) => {
      const findings = entry.brief.lint_findings;
      return findings.length === 1 && (findings[0] as { ruleId?: unknown } | null)?.ruleId === 'R8';
    }).length,
    oldestDraft: oldest,
  };
}
