// The workspace roll-up: each statistic says how many projects fed it, and a
// project that cannot feed a figure (no launch, no QA pass, no metrics) is left
// out of it rather than counted as zero.
import type { BriefHealth } from './briefHealth';
import type { CycleSummary } from './cycle';
import type { ReworkSummary } from './rework';
import type { SessionTotals } from './sessions';

export interface ProjectEconomics {
  readonly projectId: string;
  readonly cycle: CycleSummary;
  readonly rework: ReworkSummary;
  /** Null when the project has no brief rows. */
  readonly briefHealth: BriefHealth | null;
  readonly sessions: SessionTotals;
}

export interface Stat {
  readonly count: number;
  readonly mean: number | null;
  readonly median: number | null;
  readonly min: number | null;
  readonly max: number | null;
}

export const EMPTY_STAT: Stat = { count: 0, mean: null, median: null, min: null, max: null };

export interface WorkspaceRollup {
  readonly projectCount: number;
  readonly cycleMs: Stat;
  readonly qaRounds: Stat;
  readonly bounces: Stat;
  readonly amendments: Stat;
  readonly costUsd: Stat;
  readonly claudeSeconds: Stat;
  readonly humanSeconds: Stat;
  readonly totalCostUsd: number;
  readonly totalClaudeSeconds: number;
  readonly totalHumanSeconds: number;
  readonly totalTokensInput: number;
  readonly totalTokensOutput: number;
  readonly hasUnknownModels: boolean;
}

export const EMPTY_ROLLUP: WorkspaceRollup = {
  projectCount: 0,
  cycleMs: EMPTY_STAT,
  qaRounds: EMPTY_STAT,
  bounces: EMPTY_STAT,
  amendments: EMPTY_STAT,
  costUsd: EMPTY_STAT,
  claudeSeconds: EMPTY_STAT,
  humanSeconds: EMPTY_STAT,
  totalCostUsd: 0,
  totalClaudeSeconds: 0,
  totalHumanSeconds: 0,
  totalTokensInput: 0,
  totalTokensOutput: 0,
  hasUnknownModels: false,
};

export function mean(values: readonly number[]): number | null {
  return values.length === 0 ? null : values.reduce((a, b) => a + b, 0) / values.length;
}

export function median(values: readonly number[]): number | null {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

export function stat(values: readonly number[]): Stat {
  const kept = values.filter((v) => Number.isFinite(v));
  if (kept.length === 0) return EMPTY_STAT;
  return { count: kept.length, mean: mean(kept), median: median(kept), min: Math.min(...kept), max: Math.max(...kept) };
}

const sum = (values: readonly number[]): number => values.reduce((a, b) => a + b, 0);

export function rollupWorkspace(projects: readonly ProjectEconomics[]): WorkspaceRollup {
  if (projects.length === 0) return EMPTY_ROLLUP;
  const reported = projects.filter((p) => p.sessions.rowCount > 0);
  return {
    projectCount: projects.length,
    cycleMs: stat(projects.filter((p) => p.cycle.completed).map((p) => p.cycle.totalMs)),
    qaRounds: stat(projects.flatMap((p) => (p.rework.roundsToZeroBlockers === null ? [] : [p.rework.roundsToZeroBlockers]))),
    bounces: stat(projects.map((p) => p.cycle.bounceCount)),
    amendments: stat(projects.flatMap((p) => (p.briefHealth ? [p.briefHealth.amendmentCount] : []))),
    costUsd: stat(reported.map((p) => p.sessions.costUsd)),
    claudeSeconds: stat(reported.map((p) => p.sessions.claudeSeconds)),
    humanSeconds: stat(reported.map((p) => p.sessions.humanSeconds)),
    totalCostUsd: sum(projects.map((p) => p.sessions.costUsd)),
    totalClaudeSeconds: sum(projects.map((p) => p.sessions.claudeSeconds)),
    totalHumanSeconds: sum(projects.map((p) => p.sessions.humanSeconds)),
    totalTokensInput: sum(projects.map((p) => p.sessions.tokensInput)),
    totalTokensOutput: sum(projects.map((p) => p.sessions.tokensOutput)),
    hasUnknownModels: projects.some((p) => p.sessions.hasUnknownModels),
  };
}
