// The evidence archive's data module: the three append-only evidence tables,
// live and in demo mode. Every import stores the file verbatim beside what a
// person confirmed; the only move after that is a handoff's status, forward.
import { demoState } from '@/lib/demo/state';
import { isInternalTestHollow } from '@/lib/gates';
import type {
  HandoffStatus,
  InternalTestGrade,
  InternalTestRow,
  InternalTestStatus,
  JsonObject,
  QaReportRow,
  QaVerdict,
  ReleaseHandoffRow,
  TolvaranClient,
} from '@/lib/supabase';
import { DataRefusal } from './errors';
import { isBlank, isDemo, maybe, newUuid, nowIso, requireActor, requireRaw, requireRole, row, settle } from './internal';
import type { WritePolicyName } from './policy';

export interface EvidenceImport<P> {
  readonly payload: P;
  /** The file verbatim. */
  readonly rawMarkdown: string;
}

export interface InternalTestItemInput {
  readonly key: string;
  readonly claimed: boolean;
  readonly evidence: string;
}

export interface InternalTestPayload {
  readonly items: readonly InternalTestItemInput[];
  readonly commitSha?: string | null;
  readonly branch?: string | null;
  /** Overrides the computed grade (kept as `real` only when the gate agrees). */
  readonly status?: InternalTestStatus;
  readonly runNumber?: number | null;
}

export interface QaReportPayload {
  readonly verdict: QaVerdict;
  readonly blockersOpen: number;
  readonly verdictLine?: string | null;
  readonly runDate?: string | null;
  readonly findings?: readonly JsonObject[];
  readonly dimensions?: readonly JsonObject[];
  readonly commitSha?: string | null;
  readonly branch?: string | null;
  readonly runNumber?: number | null;
  readonly internalTestId?: string | null;
  readonly internalTestGrade?: InternalTestGrade | null;
}

export interface ReleaseHandoffPayload {
  readonly envTable?: readonly JsonObject[];
  readonly version?: number | null;
  readonly qaReportId?: string | null;
}

export const HANDOFF_FORWARD: Readonly<Record<HandoffStatus, readonly HandoffStatus[]>> = {
  imported: ['submitted'],
  submitted: ['accepted'],
  accepted: [],
};

export const STATUS_TO_GRADE: Readonly<Record<InternalTestStatus, InternalTestGrade>> = {
  real: 'REAL',
  hollow: 'HOLLOW',
  stale: 'STALE',
};

export function isLegalHandoffMove(from: HandoffStatus, to: HandoffStatus): boolean {
  return from === to || HANDOFF_FORWARD[from].includes(to);
}

// ---- Reads -----------------------------------------------------------------

export async function listInternalTests(client: TolvaranClient, projectId: string): Promise<InternalTestRow[]> {
  return [...(await client.db.listInternalTests(projectId))];
}
export async function listQaReports(client: TolvaranClient, projectId: string): Promise<QaReportRow[]> {
  return [...(await client.db.listQaReports(projectId))];
}
export async function listReleaseHandoffs(client: TolvaranClient, projectId: string): Promise<ReleaseHandoffRow[]> {
  return [...(await client.db.listReleaseHandoffs(projectId))];
}
export async function listAllQaReports(client: TolvaranClient): Promise<QaReportRow[]> {
  return [...(await client.db.listAllQaReports())].sort((a, b) => (a.imported_at < b.imported_at ? 1 : a.imported_at > b.imported_at ? -1 : 0));
}

/** The row with the highest number; the first of equals wins. */
function highest<T>(rows: readonly T[], n: (row: T) => number): T | null {
  let best: T | null = null;
  for (const r of rows) if (best === null || n(r) > n(best)) best = r;
  return best;
}

export async function latestInternalTest(client: TolvaranClient, projectId: string): Promise<InternalTestRow | null> {
  return highest(await listInternalTests(client, projectId), (r) => r.run_number);
}
export async function latestQaReport(client: TolvaranClient, projectId: string): Promise<QaReportRow | null> {
  return highest(await listQaReports(client, projectId), (r) => r.run_number);
}
export async function latestReleaseHandoff(client: TolvaranClient, projectId: string): Promise<ReleaseHandoffRow | null> {
  return highest(await listReleaseHandoffs(client, projectId), (r) => r.version);
}

export function nextRunNumber(rows: readonly { run_number: number }[]): number {
  return rows.reduce((max, r) => Math.max(max, r.run_number), 0) + 1;
}
export function nextVersion(rows: readonly { version: number }[]): number {
  return rows.reduce((max, r) => Math.max(max, r.version), 0) + 1;
}

// ---- Imports ---------------------------------------------------------------

function requireMarkdown(markdown: string, what: string): void {
  if (isBlank(markdown))
    throw new DataRefusal('ASSET_SHAPE', `An imported ${what} carries the file it came from — \`raw_markdown\` is never blank.`);
}

async function begin(client: TolvaranClient, policy: WritePolicyName, what: string) {
  const actor = await requireActor(client);
  requireRole(actor, policy, what);
  return actor;
}

async function insertRow<T>(client: TolvaranClient, table: string, columns: Record<string, unknown>, demo: () => T): Promise<T> {
  if (isDemo(client)) return settle(demo());
  return row<T>(requireRaw(client).from(table).insert(columns).select().single());
}

export async function importInternalTest(
  client: TolvaranClient,
  projectId: string,
  { payload, rawMarkdown }: EvidenceImport<InternalTestPayload>,
): Promise<InternalTestRow> {
  const actor = await begin(client, 'internal_tests_insert', 'import an internal test run');
  requireMarkdown(rawMarkdown, 'internal test');
  const existing = await listInternalTests(client, projectId);
  const runNumber = payload.runNumber ?? nextRunNumber(existing);
  const onFile = existing.find((r) => r.run_number === runNumber);
  if (onFile) return onFile;
  const commitSha = isBlank(payload.commitSha) ? null : payload.commitSha!;
  const hollow = isInternalTestHollow({ items: payload.items, raw_markdown: rawMarkdown, commit_sha: commitSha, status: 'real' });
  // A stated `real` stands only where the gate agrees: the archive never shows a floor the gate refuses.
  const status: InternalTestStatus =
    payload.status && !(payload.status === 'real' && hollow) ? payload.status : hollow ? 'hollow' : 'real';
  const columns = {
    project_id: projectId,
    run_number: runNumber,
    items: payload.items,
    raw_markdown: rawMarkdown,
    commit_sha: commitSha,
    branch: isBlank(payload.branch) ? null : payload.branch!,
    status,
    imported_by: actor.userId,
  };
  return insertRow<InternalTestRow>(client, 'internal_tests', columns, () => {
    const at = nowIso();
    const stored: InternalTestRow = { id: newUuid(), ...columns, items: [...payload.items], imported_at: at, created_at: at };
    demoState().internalTests.push(stored);
    return stored;
  });
}

export async function importQaReport(
  client: TolvaranClient,
  projectId: string,
  { payload, rawMarkdown }: EvidenceImport<QaReportPayload>,
): Promise<QaReportRow> {
  const actor = await begin(client, 'qa_reports_insert', 'import a QA report');
  requireMarkdown(rawMarkdown, 'QA report');
  if (payload.blockersOpen < 0) throw new DataRefusal('ASSET_SHAPE', 'A blocker count is never negative.');
  if (payload.verdict === 'PASS' && payload.blockersOpen > 0)
    throw new DataRefusal(
      'PASS_WITH_BLOCKERS',
      `This report says PASS with ${payload.blockersOpen} open blocker(s). A PASS with open blockers is not a PASS — pass_means_zero_blockers refuses the row.`,
      'Re-read the file: either the verdict or the blocker count is wrong.',
    );
  const existing = await listQaReports(client, projectId);
  const runNumber = payload.runNumber ?? nextRunNumber(existing);
  const onFile = existing.find((r) => r.run_number === runNumber);
  if (onFile) return onFile;
  const named = Object.prototype.hasOwnProperty.call(payload, 'internalTestId');
  const latest = named ? null : await latestInternalTest(client, projectId);
  const internalTestId = named ? (payload.internalTestId ?? null) : (latest?.id ?? null);
  const grade: InternalTestGrade | null =
    payload.internalTestGrade ?? (latest ? STATUS_TO_GRADE[latest.status] : internalTestId == null ? 'MISSING' : null);
  const columns = {
    project_id: projectId,
    run_number: runNumber,
    run_date: payload.runDate ?? null,
    verdict: payload.verdict,
    verdict_line: payload.verdictLine ?? null,
    blockers_open: payload.blockersOpen,
    findings: payload.findings ?? [],
    dimensions: payload.dimensions ?? [],
    raw_markdown: rawMarkdown,
    commit_sha: payload.commitSha ?? null,
    branch: payload.branch ?? null,
    internal_test_id: internalTestId,
    internal_test_grade: grade,
    imported_by: actor.userId,
  };
  return insertRow<QaReportRow>(client, 'qa_reports', columns, () => {
    const at = nowIso();
    const stored: QaReportRow = { id: newUuid(), ...columns, findings: [...columns.findings], dimensions: [...columns.dimensions], imported_at: at, created_at: at };
    demoState().qaReports.push(stored);
    return stored;
  });
}

export async function importReleaseHandoff(
  client: TolvaranClient,
  projectId: string,
  { payload, rawMarkdown }: EvidenceImport<ReleaseHandoffPayload>,
): Promise<ReleaseHandoffRow> {
  const actor = await begin(client, 'release_handoffs_insert', 'import a release handoff');
  requireMarkdown(rawMarkdown, 'release handoff');
  const existing = await listReleaseHandoffs(client, projectId);
  const version = payload.version ?? nextVersion(existing);
  const onFile = existing.find((r) => r.version === version);
  if (onFile) return onFile;
  const qaReportId = payload.qaReportId ?? (await latestQaReport(client, projectId))?.id ?? null;
  const columns = {
    project_id: projectId,
    version,
    env_table: payload.envTable ?? [],
    raw_markdown: rawMarkdown,
    status: 'imported' as HandoffStatus,
    qa_report_id: qaReportId,
    imported_by: actor.userId,
  };
  return insertRow<ReleaseHandoffRow>(client, 'release_handoffs', columns, () => {
    const at = nowIso();
    const stored: ReleaseHandoffRow = { id: newUuid(), ...columns, env_table: [...columns.env_table], imported_at: at, created_at: at, updated_at: at };
    demoState().releaseHandoffs.push(stored);
    return stored;
  });
}

// ---- Hand-over -------------------------------------------------------------

async function moveHandoff(
  client: TolvaranClient,
  handoffId: string,
  to: HandoffStatus,
  policy: WritePolicyName,
  what: string,
): Promise<ReleaseHandoffRow> {
  await begin(client, policy, what);
  const pack = isDemo(client)
    ? (demoState().releaseHandoffs.find((r) => r.id === handoffId) ?? null)
    : await maybe<ReleaseHandoffRow>(requireRaw(client).from('release_handoffs').select().eq('id', handoffId).maybeSingle());
  if (!pack) throw new DataRefusal('NOT_FOUND', `No release handoff with id ${handoffId}.`);
  if (pack.status === to) return pack;
  if (!isLegalHandoffMove(pack.status, to))
    throw new DataRefusal(
      'HANDOFF_TRANSITION',
      `RELEASE_HANDOFF_TRANSITION: ${pack.status} -> ${to} is not a legal hand-over move`,
      'imported -> submitted -> accepted, forward only.',
    );
  if (isDemo(client)) {
    const moved: ReleaseHandoffRow = { ...pack, status: to, updated_at: nowIso() };
    const s = demoState();
    s.releaseHandoffs = s.releaseHandoffs.map((r) => (r.id === handoffId ? moved : r));
    return settle(moved);
  }
  return row<ReleaseHandoffRow>(
    requireRaw(client).from('release_handoffs').update({ status: to }).eq('id', handoffId).select().single(),
  );
}

export function submitHandoff(client: TolvaranClient, handoffId: string): Promise<ReleaseHandoffRow> {
  return moveHandoff(client, handoffId, 'submitted', 'release_handoffs_submit', 'submit a handoff pack');
}
export function acceptHandoff(client: TolvaranClient, handoffId: string): Promise<ReleaseHandoffRow> {
  return moveHandoff(client, handoffId, 'accepted', 'release_handoffs_accept', 'accept a handoff pack');
}
