// The screen's five workspace listings, each under the key its data module's
// invalidators sweep, so a recorded window or an imported QA run shows here
// without a reload. Nothing is read per project.
import { useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { useSession } from '@/features/auth/session';
import { dataKeys, listAllBriefs, listAllQaReports, listAllTransitions, listProjects, listSessionMetrics } from '@/lib/data';
import type { WorkspaceEconomicsInputs } from './derive';

export interface WorkspaceEconomicsRead {
  readonly isPending: boolean;
  readonly isError: boolean;
  /** The first failure's error. */
  readonly error: unknown;
  /** Re-runs only the listings that failed. */
  readonly refetch: () => void;
  readonly inputs: WorkspaceEconomicsInputs | null;
}

export function useWorkspaceEconomics(enabled: boolean): WorkspaceEconomicsRead {
  const { client } = useSession();
  const projects = useQuery({ queryKey: dataKeys.projects.list(), queryFn: () => listProjects(client), enabled });
  const transitions = useQuery({ queryKey: dataKeys.stage.workspaceTransitions(), queryFn: () => listAllTransitions(client), enabled });
  const qaReports = useQuery({ queryKey: dataKeys.evidence.workspaceQaReports(), queryFn: () => listAllQaReports(client), enabled });
  const briefs = useQuery({ queryKey: dataKeys.briefs.workspace(), queryFn: () => listAllBriefs(client), enabled });
  const metrics = useQuery({ queryKey: dataKeys.metrics.workspace(), queryFn: () => listSessionMetrics(client), enabled });
  const reads = [projects, transitions, qaReports, briefs, metrics];
  const failed = reads.find((q) => q.isError);
  // One record for as long as the listings stand, so the screen derives once per answer, not per render.
  const inputs = useMemo<WorkspaceEconomicsInputs | null>(
    () =>
      projects.data && transitions.data && qaReports.data && briefs.data && metrics.data
        ? { projects: projects.data, transitions: transitions.data, qaReports: qaReports.data, briefs: briefs.data, metrics: metrics.data }
        : null,
    [projects.data, transitions.data, qaReports.data, briefs.data, metrics.data],
  );
  return {
    isPending: reads.some((q) => q.isPending),
    isError: failed !== undefined,
    error: failed?.error ?? null,
    refetch: () => {
      for (const q of reads) if (q.isError) void q.refetch();
    },
    inputs,
  };
}
