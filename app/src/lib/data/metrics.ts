// Reported Claude Code session windows: one row per summarised folder per
// confirmation. The figures arrive from the desktop's log summariser and are
// stored as they came; the folder path and the file and line tallies stay on
// the machine that read them.
import { demoState } from '@/lib/demo/state';
import type { SessionMetricsRow, TolvaranClient } from '@/lib/supabase';
import { DataRefusal } from './errors';
import { done, isDemo, newUuid, nowIso, requireActor, requireRaw, settle } from './internal';

export interface SummaryModelTokens {
  readonly input: number;
  readonly output: number;
}

/** The counts of one summary that become a stored row. */
export interface SessionSummaryCounts {
  readonly sessionCount: number;
  readonly promptCount: number;
  readonly touchpointCount: number;
  readonly claudeSeconds: number;
  readonly humanSeconds: number;
  readonly tokensInput: number;
  readonly tokensOutput: number;
  readonly tokensByModel: Readonly<Record<string, SummaryModelTokens>>;
  readonly windowStart: string | null;
  readonly windowEnd: string | null;
}

/** What the desktop summariser answers: the counts plus what is shown but never stored. */
export interface ClaudeSessionSummary extends SessionSummaryCounts {
  readonly dir: string;
  readonly tokensCacheRead: number;
  readonly filesSeen: number;
  readonly filesSkipped: number;
  readonly linesParsed: number;
  readonly linesSkipped: number;
}

/** One project's windows or, without a project, the workspace's; newest window first. */
export function listSessionMetrics(client: TolvaranClient, projectId?: string): Promise<readonly SessionMetricsRow[]> {
  return client.db.listSessionMetrics(projectId);
}

function requireMeasuredWindow(summary: SessionSummaryCounts): { start: string; end: string } {
  const { windowStart: start, windowEnd: end } = summary;
  if (start == null || end == null) {
    throw new DataRefusal(
      'METRICS_EMPTY',
      'That folder holds no Claude Code sessions this app can read, so there is no reporting window to record.',
      'Check the folder is the project’s own directory under ~/.claude/projects, then summarise again.',
    );
  }
  if (summary.sessionCount === 0) {
    throw new DataRefusal(
      'METRICS_EMPTY',
      'That summary counts zero sessions. A window with nothing in it is not a measurement — nothing is stored.',
      'Nothing is wrong with the project; the folder simply has no sessions in it yet.',
    );
  }
  // An unreadable instant cannot be shown to move forwards either.
  if (!(Date.parse(end) > Date.parse(start))) {
    throw new DataRefusal(
      'METRICS_EMPTY',
      'That reporting window does not move forwards — `window_end` has to be later than `window_start`.',
      'This is `project_session_metrics_window`; a summary that produced it has a clock problem.',
    );
  }
  return { start, end };
}

/** Stores one reporting window. Live, the row is not asked back: a reporter may insert windows it cannot read. */
export async function insertSessionMetrics(
  client: TolvaranClient,
  projectId: string,
  summary: SessionSummaryCounts,
): Promise<void> {
  const actor = await requireActor(client);
  if (actor.role === 'partner') {
    throw new DataRefusal(
      'ROLE',
      'A partner may not report session metrics — `is_active()` excludes the role, so every write policy in this schema is closed to it.',
      'Migration 0011 §B is the enforcement; this is the prediction.',
    );
  }
  const { start, end } = requireMeasuredWindow(summary);
  const fields = {
    project_id: projectId,
    reported_by: actor.userId,
    window_start: start,
    window_end: end,
    session_count: summary.sessionCount,
    prompt_count: summary.promptCount,
    touchpoint_count: summary.touchpointCount,
    claude_seconds: summary.claudeSeconds,
    human_seconds: summary.humanSeconds,
    tokens_input: summary.tokensInput,
    tokens_output: summary.tokensOutput,
    tokens_by_model: summary.tokensByModel,
  };
  if (!isDemo(client)) return done(requireRaw(client).from('project_session_metrics').insert(fields));
  demoState().sessionMetrics.push({ ...fields, id: newUuid(), captured_at: nowIso() });
  return settle(undefined);
}
