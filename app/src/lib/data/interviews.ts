// The recorded brief interviews: one row per finished interview in the hosted
// `brief_interviews` table, written once and never changed. In demo mode the
// rows live in this module's own list, outside the demo store.
import type { LintFinding, Verdict } from '@/lib/brief';
import { DEMO_IDS, demoId } from '@/lib/demo/ids';
import type { InterviewOutcome } from '@/lib/interview/machine';
import type { InterviewTurn } from '@/lib/interview/stream';
import type { Json, TolvaranClient } from '@/lib/supabase';
import { recordDemoAudit } from './audit';
import { DataRefusal } from './errors';
import { isDemo, many, newUuid, nowIso, requireActor, requireRaw, requireRole, row, settle } from './internal';

export { INTERVIEW_OUTCOMES, type InterviewOutcome } from '@/lib/interview/machine';

export interface BriefInterviewRow {
  readonly id: string;
  readonly brief_id: string;
  readonly project_id: string;
  readonly started_by: string | null;
  readonly started_at: string;
  readonly finished_at: string;
  readonly outcome: InterviewOutcome;
  /** What `claude --version` printed in the preflight. */
  readonly claude_version: string | null;
  /** The table requires a non-empty array. */
  readonly transcript: readonly InterviewTurn[];
  /** Unchecked model output: pass it through the brief parser where it is used. */
  readonly proposed_data: Json | null;
  readonly lint_verdict: Verdict | null;
  readonly lint_findings: readonly LintFinding[] | null;
  readonly created_at: string;
}

export interface RecordInterviewInput {
  readonly briefId: string;
  readonly projectId: string;
  /** ISO instant: the start receipt's `startedAtMs`. */
  readonly startedAt: string;
  readonly outcome: InterviewOutcome;
  readonly claudeVersion?: string | null;
  readonly transcript: readonly InterviewTurn[];
  readonly proposedData?: unknown;
  readonly lintVerdict?: Verdict;
  readonly lintFindings?: readonly LintFinding[];
}

const SEED_TURNS: readonly InterviewTurn[] = [
  {
    role: 'claude',
    text: 'Let’s start with §1. Who is the client — the company’s legal name as it appears on the invoice, and the name their customers call them?',
    at: '2026-08-13T09:12:40.000Z',
  },
  {
    role: 'cm',
    text: 'Kettle and Crumb Ltd on the invoice. Everyone just calls it Kettle & Crumb — a neighbourhood bakery with one shop.',
    at: '2026-08-13T09:14:05.000Z',
  },
  {
    role: 'claude',
    text: 'Thank you. Who can say yes to designs — the person whose approval ends a design round?',
    at: '2026-08-13T09:14:31.000Z',
  },
  {
    role: 'cm',
    text: 'The owner, Dana Levi. Her partner sees everything but Dana signs off.',
    at: '2026-08-13T09:16:12.000Z',
  },
];

function seedRows(): BriefInterviewRow[] {
  return [
    {
      id: demoId('ba1'),
      brief_id: DEMO_IDS.briefPlanning,
      project_id: DEMO_IDS.projectPlanning,
      started_by: DEMO_IDS.cmProfile,
      started_at: '2026-08-13T09:12:00.000Z',
      finished_at: '2026-08-13T09:41:00.000Z',
      outcome: 'aborted',
      claude_version: '2.1.47 (Claude Code)',
      transcript: SEED_TURNS,
      proposed_data: null,
      lint_verdict: null,
      lint_findings: null,
      created_at: '2026-08-13T09:41:00.000Z',
    },
  ];
}

let demoInterviews: BriefInterviewRow[] = seedRows();

/** Puts the seeded interview back; the demo store's own reset does not call this. */
export function resetDemoInterviews(): void {
  demoInterviews = seedRows();
}

/** Newest finish first. No role is checked: the backend decides, and fewer rows is an empty list. */
export async function listInterviews(client: TolvaranClient, briefId: string): Promise<BriefInterviewRow[]> {
  if (!isDemo(client)) {
    return many<BriefInterviewRow>(
      requireRaw(client).from('brief_interviews').select('*').eq('brief_id', briefId).order('finished_at', { ascending: false }),
    );
  }
  const rows = demoInterviews
    .filter((interview) => interview.brief_id === briefId)
    .sort((a, b) => (a.finished_at < b.finished_at ? 1 : a.finished_at > b.finished_at ? -1 : 0));
  return settle(rows);
}

export async function recordInterview(client: TolvaranClient, input: RecordInterviewInput): Promise<BriefInterviewRow> {
  const actor = await requireActor(client);
  requireRole(actor, 'briefs_update', 'record a brief interview');
  if (input.transcript.length === 0) {
    throw new DataRefusal(
      'EMPTY_TRANSCRIPT',
      'There is nothing to record — the interview produced no turns.',
      'Migration 0029 requires a non-empty transcript array: a row with no conversation in it is not evidence of one.',
    );
  }
  const proposal = input.proposedData ?? null;
  if (input.outcome === 'draft_applied' && proposal === null) {
    throw new DataRefusal(
      'NO_PROPOSAL',
      'A draft cannot be recorded as applied when the interview never proposed one.',
      'brief_interviews_applied_needs_proposal is the enforcement; this is the prediction.',
    );
  }
  const columns = {
    brief_id: input.briefId,
    project_id: input.projectId,
    started_by: actor.userId,
    started_at: input.startedAt,
    finished_at: nowIso(),
    outcome: input.outcome,
    claude_version: input.claudeVersion ?? null,
    transcript: input.transcript,
    proposed_data: proposal as Json | null,
    lint_verdict: proposal === null ? null : (input.lintVerdict ?? 'FAIL'),
    lint_findings: proposal === null ? null : (input.lintFindings ?? []),
  };
  if (!isDemo(client)) {
    return row<BriefInterviewRow>(requireRaw(client).from('brief_interviews').insert(columns).select().single());
  }
  const stored: BriefInterviewRow = { ...columns, id: newUuid(), created_at: columns.finished_at };
  demoInterviews.push(stored);
  recordDemoAudit(actor, 'insert', 'brief_interviews', stored.id, null, stored as unknown as Record<string, unknown>);
  return settle(stored);
}
