// The screen's composition: the five workspace listings folded into one
// record per project and the workspace roll-up, all against one instant.
import { rowsByProject } from '@/features/pipeline/board';
import { overdueRetainers, type RetainerBearing, type RetainerPaid } from '@/lib/data';
import {
  aggregateSessions,
  briefHealth,
  cycleSummary,
  deadlineDelta,
  reworkFromRows,
  rollupWorkspace,
  type DeadlineDelta,
  type ProjectEconomics,
  type WorkspaceRollup,
} from '@/lib/economics';
import type { BriefRow, ProjectRow, QaReportRow, SessionMetricsRow, StageTransitionRow } from '@/lib/supabase';

export { formatDaysMs, formatTokens } from '@/lib/economics';

export interface WorkspaceEconomicsInputs {
  readonly projects: readonly ProjectRow[];
  readonly transitions: readonly StageTransitionRow[];
  readonly qaReports: readonly QaReportRow[];
  readonly briefs: readonly BriefRow[];
  readonly metrics: readonly SessionMetricsRow[];
  readonly clients?: readonly RetainerBearing[];
  readonly retainerPayments?: readonly RetainerPaid[];
}

export interface ProjectEconomicsDetail {
  readonly project: ProjectRow;
  readonly economics: ProjectEconomics;
  readonly deadline: DeadlineDelta | null;
}

export interface WorkspaceEconomics {
  readonly rollup: WorkspaceRollup;
  readonly projects: readonly ProjectEconomicsDetail[];
  readonly clients: readonly RetainerBearing[] | null;
  readonly retainerPayments: readonly RetainerPaid[] | null;
}

export interface EconomicsHeaderStats {
  readonly projectCount: number;
  readonly sessionsLogged: number;
  /** Whole per cent of projects with a bounce; null without projects. */
  readonly reworkRate: number | null;
  readonly retainersAtRisk: number;
}

export function assembleEconomics(inputs: WorkspaceEconomicsInputs, now: Date): WorkspaceEconomics {
  const transitions = rowsByProject(inputs.transitions);
  const qa = rowsByProject(inputs.qaReports);
  const briefs = rowsByProject(inputs.briefs);
  const metrics = rowsByProject(inputs.metrics);
  const projects = inputs.projects.map((project): ProjectEconomicsDetail => {
    const own = transitions.get(project.id) ?? [];
    const briefRows = briefs.get(project.id) ?? [];
    return {
      project,
      economics: {
        projectId: project.id,
        cycle: cycleSummary(own, now),
        rework: reworkFromRows(qa.get(project.id) ?? []),
        briefHealth: briefRows.length > 0 ? briefHealth(briefRows) : null,
        sessions: aggregateSessions(metrics.get(project.id) ?? []),
      },
      deadline: deadlineDelta(project.deadline, project.launched_at, now),
    };
  });
  return {
    rollup: rollupWorkspace(projects.map((p) => p.economics)),
    projects,
    clients: inputs.clients ?? null,
    retainerPayments: inputs.retainerPayments ?? null,
  };
}

export function economicsHeaderStats(data: WorkspaceEconomics, now: Date): EconomicsHeaderStats {
  const count = data.projects.length;
  const bounced = data.projects.filter((p) => p.economics.cycle.bounceCount > 0).length;
  const retainersAtRisk =
    data.clients !== null
      ? overdueRetainers(data.clients, data.retainerPayments ?? [], now).length
      : data.projects.filter((p) => (p.project.client_monthly_price ?? 0) > 0 && p.project.status === 'on_hold').length;
  return {
    projectCount: count,
    sessionsLogged: data.projects.reduce((sum, p) => sum + p.economics.sessions.rowCount, 0),
    reworkRate: count === 0 ? null : Math.round((bounced / count) * 100),
    retainersAtRisk,
  };
}
