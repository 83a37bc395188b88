// The evidence archive's query hooks: one project's three lanes under one
// cache entry (shared by the archive screen and the chips), the imports and
// the hand-over moves, each sweeping the project's evidence when it lands.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useSession } from '@/features/auth/session';
import {
  acceptHandoff,
  dataKeys,
  importInternalTest,
  importQaReport,
  importReleaseHandoff,
  invalidateEvidence,
  listInternalTests,
  listQaReports,
  listReleaseHandoffs,
  submitHandoff,
  type EvidenceImport,
  type InternalTestPayload,
  type QaReportPayload,
  type ReleaseHandoffPayload,
} from '@/lib/data';
import { listProjects } from '@/lib/data/stage';
import type { InternalTestRow, ProjectRow, QaReportRow, ReleaseHandoffRow, TolvaranClient } from '@/lib/supabase';

export interface EvidenceLanes {
  readonly internalTests: readonly InternalTestRow[];
  readonly qaReports: readonly QaReportRow[];
  readonly releaseHandoffs: readonly ReleaseHandoffRow[];
}

export interface EvidenceStats {
  readonly internalTests: number;
  readonly qaReports: number;
  readonly releaseHandoffs: number;
  /** Of the newest QA run; 0 when there is none. */
  readonly openBlockers: number;
}

export interface ImportOutcome<R> {
  readonly row: R;
  /** The row existed before the call, so nothing was written. */
  readonly alreadyArchived: boolean;
}

export function useProjects() {
  const { client } = useSession();
  return useQuery({ queryKey: dataKeys.projects.list(), queryFn: () => listProjects(client) });
}

export async function readLanes(client: TolvaranClient, projectId: string): Promise<EvidenceLanes> {
  const [internalTests, qaReports, releaseHandoffs] = await Promise.all([
    listInternalTests(client, projectId),
    listQaReports(client, projectId),
    listReleaseHandoffs(client, projectId),
  ]);
  // The live reader and the demo store order differently; the lanes are sorted here.
  return {
    internalTests: [...internalTests].sort((a, b) => b.run_number - a.run_number),
    qaReports: [...qaReports].sort((a, b) => b.run_number - a.run_number),
    releaseHandoffs: [...releaseHandoffs].sort((a, b) => b.version - a.version),
  };
}

export function useEvidenceLanes(projectId: string | null) {
  const { client } = useSession();
  return useQuery({
    queryKey: dataKeys.evidence.byProject(projectId ?? 'none'),
    queryFn: () => readLanes(client, projectId!),
    enabled: projectId != null,
  });
}

export function evidenceStats(lanes: EvidenceLanes | null | undefined): EvidenceStats | undefined {
  if (!lanes) return undefined;
  return {
    internalTests: lanes.internalTests.length,
    qaReports: lanes.qaReports.length,
    releaseHandoffs: lanes.releaseHandoffs.length,
    openBlockers: lanes.qaReports[0]?.blockers_open ?? 0,
  };
}

function useImport<P, R extends { id: string }>(
  projectId: string,
  read: (client: TolvaranClient, projectId: string) => Promise<readonly R[]>,
  write: (client: TolvaranClient, projectId: string, input: EvidenceImport<P>) => Promise<R>,
) {
  const { client } = useSession();
  const qc = useQueryClient();
  return useMutation({
    mutationFn: async (input: EvidenceImport<P>): Promise<ImportOutcome<R>> => {
      const before = new Set((await read(client, projectId)).map((r) => r.id));
      const row = await write(client, projectId, input);
      return { row, alreadyArchived: before.has(row.id) };
    },
    onSuccess: () => invalidateEvidence(qc, projectId),
  });
}

export const useImportInternalTest = (projectId: string) =>
  useImport<InternalTestPayload, InternalTestRow>(projectId, listInternalTests, importInternalTest);
export const useImportQaReport = (projectId: string) => useImport<QaReportPayload, QaReportRow>(projectId, listQaReports, importQaReport);
export const useImportReleaseHandoff = (projectId: string) =>
  useImport<ReleaseHandoffPayload, ReleaseHandoffRow>(projectId, listReleaseHandoffs, importReleaseHandoff);

export function useHandoffMove(projectId: string) {
  const { client } = useSession();
  const qc = useQueryClient();
  return useMutation({
    mutationFn: ({ handoffId, to }: { handoffId: string; to: 'submitted' | 'accepted' }) =>
      to === 'submitted' ? submitHandoff(client, handoffId) : acceptHandoff(client, handoffId),
    onSuccess: () => invalidateEvidence(qc, projectId),
  });
}

const WORD_AFTER = /^[^A-Za-z0-9_]/;

/** The client name and project name, without repeating a client prefix the project name already carries. */
export function projectLabel(project: Pick<ProjectRow, 'name' | 'client_name'>): string {
  const name = project.name.trim();
  const clientName = (project.client_name ?? '').trim();
  if (clientName === '') return name;
  if (name.toLowerCase().startsWith(clientName.toLowerCase())) {
    const rest = name.slice(clientName.length);
    if (rest === '' || WORD_AFTER.test(rest)) return name;
  }
  return `${clientName} · ${name}`;
}


export { nextRunNumber, nextVersion } from '@/lib/data';
