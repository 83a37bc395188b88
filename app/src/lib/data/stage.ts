// The pipeline's write surface: project creation, the client link, the four
// attestations the gates read, the gate evidence and the stage move. There is
// deliberately no stage setter: the backend refuses a direct write of
// `projects.stage`, so the move is the only way a stage changes.
import {
  ADVANCE_STAGE_ARGS,
  ADVANCE_STAGE_FN,
  isBounce,
  pipelineRoleOf,
  predictGate,
  type GateEvidence,
  type GatePrediction,
  type InternalTestRow as GateInternalTestRow,
  type ProjectGateRow,
  type QaReportRow as GateQaReportRow,
  type ReleaseHandoffRow as GateReleaseHandoffRow,
  type SignedBriefRow,
} from '@/lib/gates';
import { demoState } from '@/lib/demo/state';
import type {
  BriefRow,
  BuildTier,
  InternalTestRow,
  JsonObject,
  ProfileId,
  ProjectRow,
  QaReportRow,
  ReleaseHandoffRow,
  SpecRegistryRow,
  StageTransitionRow,
  TolvaranClient,
} from '@/lib/supabase';
import { listAgreementAttestations, listAgreements, type AgreementAttestationRow } from './agreements';
import { DataRefusal, GateRefusal } from './errors';
import {
  isBlank,
  isDemo,
  newUuid,
  nowIso,
  replaceById,
  requireActor,
  requireRaw,
  requireRole,
  row,
  settle,
} from './internal';
import { requireTextLimits } from './textLimits';

/** The input of a creation. */
export interface NewProject {
  readonly name: string;
  /** The typed client label every pipeline card shows. */
  readonly clientName: string;
  /** A project can exist before its client record does. */
  readonly clientId?: string | null;
  readonly deadline?: string | null;
  readonly buildTier?: BuildTier | null;
  readonly cmId?: ProfileId | null;
  readonly devId?: ProfileId | null;
}

/** The keys of the receipt a move writes into its transition, per kind of move; the backend writes the same. */
export const ADVANCE_EVIDENCE_KEYS = {
  bounce: ['bounce', 'from_stage', 'to_stage'],
  2: ['brief_id', 'brief_version', 'spec_version', 'spec_sha'],
  3: ['plan_url', 'plan_approved_at', 'plan_approved_by', 'permission_asks_surfaced_at'],
  4: ['v1_verified_at', 'v1_verified_by', 'v1_verified_note'],
  5: ['internal_test_id', 'run_number', 'commit_sha', 'branch'],
  6: [
    'qa_report_id',
    'qa_run_number',
    'qa_verdict',
    'internal_test_id',
    'release_handoff_id',
    'handoff_version',
    'handoff_status',
  ],
  7: ['launched_at', 'launched_by'],
} as const;

// ---- Slugs -----------------------------------------------------------------

/** A name as a slug of the backend's pattern ^[a-z0-9]+(-[a-z0-9]+)*$; combining marks become separators. */
export function slugify(name: string): string {
  const slug = name
    .normalize('NFKD')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return slug === '' ? 'project' : slug;
}

/** The base when free, else the first free of base-2 … base-999, else the base and 8 characters of a new UUID. */
export function uniqueSlug(base: string, taken: ReadonlySet<string>): string {
  if (!taken.has(base)) return base;
  for (let n = 2; n <= 999; n += 1) {
    const candidate = `${base}-${n}`;
    if (!taken.has(candidate)) return candidate;
  }
  return `${base}-${newUuid().slice(0, 8)}`;
}

// ---- Projects --------------------------------------------------------------

export async function createProject(client: TolvaranClient, input: NewProject): Promise<ProjectRow> {
  const actor = await requireActor(client);
  requireRole(actor, 'projects_insert', 'create a project');
  const name = input.name.trim();
  const clientName = input.clientName.trim();
  if (name === '' || clientName === '') {
    throw new DataRefusal(
      'ASSET_SHAPE',
      'A project needs a name and a client name — both columns are `check (length(btrim(…)) > 0)`.',
    );
  }
  const existing = await client.db.listProjects();
  const slug = uniqueSlug(slugify(name), new Set(existing.map((project) => project.slug)));
  // Stage 1 is written explicitly: the insert policy admits nothing else.
  const inserted = {
    slug,
    name,
    client_name: clientName,
    client_id: input.clientId ?? null,
    stage: 1,
    status: 'active' as const,
    build_tier: input.buildTier ?? null,
    deadline: input.deadline ?? null,
    cm_id: input.cmId ?? null,
    dev_id: input.devId ?? null,
    created_by: actor.userId,
  };
  if (!isDemo(client)) {
    return row<ProjectRow>(requireRaw(client).from('projects').insert(inserted).select().single());
  }
  const at = nowIso();
  const project: ProjectRow = {
    ...inserted,
    id: newUuid(),
    repo_url: null,
    plan_approved_at: null,
    plan_approved_by: null,
    plan_url: null,
    permission_asks_surfaced_at: null,
    v1_verified_at: null,
    v1_verified_by: null,
    v1_verified_note: null,
    launched_at: null,
    launched_by: null,
    partner_id: null,
    client_setup_price: null,
    client_monthly_price: null,
    currency: null,
    partner_commission_rate: null,
    partner_commission_amount: null,
    created_at: at,
    updated_at: at,
  };
  const state = demoState();
  state.projects.push(project);
  // The creation receipt, so the trail starts where the seeded history does.
  state.transitions.push({
    id: newUuid(),
    project_id: project.id,
    from_stage: 0,
    to_stage: 1,
    actor_id: actor.userId,
    actor_role: actor.role,
    note: null,
    evidence: {},
    created_at: at,
  });
  return settle(project);
}

// One update of a project's plain columns (never `stage`), in both modes.
async function patchProject(
  client: TolvaranClient,
  projectId: string,
  columns: Partial<ProjectRow>,
): Promise<ProjectRow> {
  if (!isDemo(client)) {
    return row<ProjectRow>(requireRaw(client).from('projects').update(columns).eq('id', projectId).select().single());
  }
  return settle(replaceById(demoState().projects, projectId, columns, 'project'));
}

/** Links the project to a client record, or unlinks it with null. `client_name` stays: it says who the project was for. */
export async function linkProjectToClient(
  client: TolvaranClient,
  projectId: string,
  clientId: string | null,
): Promise<ProjectRow> {
  const actor = await requireActor(client);
  requireRole(actor, 'projects_update', 'link a project to a client');
  return patchProject(client, projectId, { client_id: clientId });
}

// ---- Attestations ----------------------------------------------------------
// Who attests and when are the session's user and the data layer's clock,
// never the caller's word: a role that may update projects could otherwise
// record an approval in somebody else's name, or backdate it.

export const PLAN_LINK_NOT_WEB =
  'A plan link is a web address that starts with http:// or https://, names a host and holds no spaces.';

/**
 * Why a typed plan link cannot be recorded, or null when it can. The gate only
 * asks for a non-blank column, and the link is kept as typed and shown whole
 * for people to follow, so a script address, a stray sentence or a link with
 * white space in it (which the address parser would quietly encode or drop)
 * would record a plan nobody can find.
 */
export function planLinkProblem(text: string): string | null {
  const value = text.trim();
  if (value === '') return null;
  if (/\s/.test(value)) return PLAN_LINK_NOT_WEB;
  let parsed: URL;
  try {
    parsed = new URL(value);
  } catch {
    return PLAN_LINK_NOT_WEB;
  }
  if ((parsed.protocol !== 'http:' && parsed.protocol !== 'https:') || parsed.hostname === '') return PLAN_LINK_NOT_WEB;
  return null;
}

/** Evidence into stage 3: the approved plan and its link. */
export async function recordPlanApproval(
  client: TolvaranClient,
  projectId: string,
  input: { readonly planUrl: string },
): Promise<ProjectRow> {
  if (isBlank(input.planUrl)) {
    throw new DataRefusal(
      'ASSET_SHAPE',
      'An approved plan needs its link — the stage-3 gate reads `plan_url` and refuses a blank one.',
    );
  }
  requireTextLimits('projects', { plan_url: input.planUrl });
  const problem = planLinkProblem(input.planUrl);
  if (problem !== null) throw new DataRefusal('ASSET_SHAPE', problem);
  const actor = await requireActor(client);
  requireRole(actor, 'projects_update', 'record a plan approval');
  return patchProject(client, projectId, {
    plan_approved_at: nowIso(),
    plan_approved_by: actor.userId,
    plan_url: input.planUrl.trim(),
  });
}

/** Evidence into stage 3: the permission asks were surfaced. */
export async function recordPermissionAsks(client: TolvaranClient, projectId: string): Promise<ProjectRow> {
  const actor = await requireActor(client);
  requireRole(actor, 'projects_update', 'record the permission asks');
  return patchProject(client, projectId, { permission_asks_surfaced_at: nowIso() });
}

/** Evidence into stage 4: V1 verified, with what was verified. */
export async function recordV1Verified(
  client: TolvaranClient,
  projectId: string,
  input: { readonly note: string },
): Promise<ProjectRow> {
  if (isBlank(input.note)) {
    throw new DataRefusal(
      'ASSET_SHAPE',
      'V1 verification is never "looks good" — the stage-4 gate refuses a blank `v1_verified_note`.',
    );
  }
  requireTextLimits('projects', { v1_verified_note: input.note });
  const actor = await requireActor(client);
  requireRole(actor, 'projects_update', 'record V1 verification');
  return patchProject(client, projectId, {
    v1_verified_at: nowIso(),
    v1_verified_by: actor.userId,
    v1_verified_note: input.note.trim(),
  });
}

/** Evidence into stage 7: the launch go. The stage stays; the status becomes launched. */
export async function recordLaunch(client: TolvaranClient, projectId: string): Promise<ProjectRow> {
  const actor = await requireActor(client);
  requireRole(actor, 'projects_update', 'record the launch');
  return patchProject(client, projectId, { launched_at: nowIso(), launched_by: actor.userId, status: 'launched' });
}

// ---- The gate --------------------------------------------------------------

/** The full rows behind one gate evaluation; the receipt needs columns the gate's narrow views lack. */
interface GateRows {
  readonly authenticated: boolean;
  readonly role: GateEvidence['role'];
  readonly project: ProjectRow | null;
  readonly signedBrief: BriefRow | null;
  readonly specRegistry: readonly SpecRegistryRow[];
  readonly latestInternalTest: InternalTestRow | null;
  readonly latestQaReport: QaReportRow | null;
  readonly latestReleaseHandoff: ReleaseHandoffRow | null;
  readonly signedAgreement: { readonly id: string; readonly version: number } | null;
  readonly paperAttestation: AgreementAttestationRow | null;
}

// The greatest by rank; of equal ranks the first listed wins. Never list order:
// the live and demo lists are ordered by different code.
function latestBy<T>(rows: readonly T[], rank: (row: T) => number): T | null {
  return rows.reduce<T | null>((best, next) => (best === null || rank(next) > rank(best) ? next : best), null);
}

// Only the read surface and the shared agreement readers, in both modes, so a
// demo refusal cannot drift from the prediction the screens draw.
async function readGateRows(client: TolvaranClient, projectId: string): Promise<GateRows> {
  const session = await client.auth.getSession();
  const [project, briefs, specRegistry, internalTests, qaReports, handoffs, agreements, attestations] =
    await Promise.all([
      client.db.getProject(projectId),
      client.db.listBriefs(projectId),
      client.db.listSpecRegistry(),
      client.db.listInternalTests(projectId),
      client.db.listQaReports(projectId),
      client.db.listReleaseHandoffs(projectId),
      listAgreements(client, projectId),
      listAgreementAttestations(client, projectId),
    ]);
  const signed = agreements.find((bundle) => bundle.agreement.status === 'signed')?.agreement ?? null;
  return {
    authenticated: session != null,
    // The backend treats an inactive profile as having no role.
    role: pipelineRoleOf(session?.profile),
    project,
    signedBrief: briefs.find((brief) => brief.status === 'signed') ?? null,
    specRegistry,
    latestInternalTest: latestBy(internalTests, (run) => run.run_number),
    latestQaReport: latestBy(qaReports, (run) => run.run_number),
    latestReleaseHandoff: latestBy(handoffs, (handoff) => handoff.version),
    signedAgreement: signed ? { id: signed.id, version: signed.version } : null,
    paperAttestation: attestations[0] ?? null,
  };
}

function pick<T extends object, K extends keyof T>(source: T | null, keys: readonly K[]): Pick<T, K> | null {
  if (source === null) return null;
  const out = {} as Pick<T, K>;
  for (const key of keys) out[key] = source[key];
  return out;
}

const PROJECT_GATE_KEYS = [
  'id',
  'slug',
  'stage',
  'status',
  'plan_approved_at',
  'plan_url',
  'permission_asks_surfaced_at',
  'v1_verified_at',
  'v1_verified_note',
  'launched_at',
] as const satisfies readonly (keyof ProjectGateRow & keyof ProjectRow)[];

function evidenceOf(rows: GateRows, note: string | null): GateEvidence {
  return {
    authenticated: rows.authenticated,
    role: rows.role,
    project: pick(rows.project, PROJECT_GATE_KEYS),
    signedBrief: pick(rows.signedBrief, [
      'id',
      'version',
      'lint_verdict',
      'lint_findings',
      'spec_version',
      'spec_sha',
    ] as const satisfies readonly (keyof SignedBriefRow)[]),
    specRegistry: rows.specRegistry.map((entry) => ({ spec_sha: entry.spec_sha, spec_version: entry.spec_version })),
    latestInternalTest: pick(rows.latestInternalTest, [
      'id',
      'run_number',
      'items',
      'raw_markdown',
      'commit_sha',
      'status',
    ] as const satisfies readonly (keyof GateInternalTestRow)[]),
    latestQaReport: pick(rows.latestQaReport, [
      'id',
      'run_number',
      'verdict',
      'blockers_open',
      'internal_test_id',
    ] as const satisfies readonly (keyof GateQaReportRow)[]),
    latestReleaseHandoff: pick(rows.latestReleaseHandoff, [
      'id',
      'version',
      'status',
    ] as const satisfies readonly (keyof GateReleaseHandoffRow)[]),
    signedAgreement: rows.signedAgreement,
    paperAttestation: rows.paperAttestation ? { id: rows.paperAttestation.id, note: rows.paperAttestation.note } : null,
    note,
  };
}

/** Everything a gate prediction reads, for the move dialog, the hub and the demo move alike. Fails as a whole. */
export async function gateEvidence(
  client: TolvaranClient,
  projectId: string,
  note: string | null = null,
): Promise<GateEvidence> {
  return evidenceOf(await readGateRows(client, projectId), note);
}

/** What the gate would answer for the move; asks the backend nothing. */
export async function predictAdvance(
  client: TolvaranClient,
  projectId: string,
  toStage: number,
  note: string | null = null,
): Promise<GatePrediction> {
  return predictGate(toStage, await gateEvidence(client, projectId, note));
}

/** The evidence as it stood when the gate decided, with the backend's keys for the kind of move. */
function receiptOf(rows: GateRows, fromStage: number, toStage: number): JsonObject {
  if (isBounce(fromStage, toStage)) return { bounce: true, from_stage: fromStage, to_stage: toStage };
  const { project, signedBrief: brief, latestInternalTest: test, latestQaReport: qa, latestReleaseHandoff: handoff } = rows;
  switch (toStage) {
    case 2:
      return brief
        ? { brief_id: brief.id, brief_version: brief.version, spec_version: brief.spec_version, spec_sha: brief.spec_sha }
        : {};
    case 3:
      return project
        ? {
            plan_url: project.plan_url,
            plan_approved_at: project.plan_approved_at,
            plan_approved_by: project.plan_approved_by,
            permission_asks_surfaced_at: project.permission_asks_surfaced_at,
          }
        : {};
    case 4:
      return project
        ? {
            v1_verified_at: project.v1_verified_at,
            v1_verified_by: project.v1_verified_by,
            v1_verified_note: project.v1_verified_note,
          }
        : {};
    case 5:
      return test
        ? { internal_test_id: test.id, run_number: test.run_number, commit_sha: test.commit_sha, branch: test.branch }
        : {};
    case 6:
      return qa && handoff
        ? {
            qa_report_id: qa.id,
            qa_run_number: qa.run_number,
            qa_verdict: qa.verdict,
            internal_test_id: qa.internal_test_id,
            release_handoff_id: handoff.id,
            handoff_version: handoff.version,
            handoff_status: handoff.status,
          }
        : {};
    case 7:
      return project ? { launched_at: project.launched_at, launched_by: project.launched_by } : {};
    default:
      return {};
  }
}

/** Moves the project one step forward or one sanctioned bounce back, answering the new transition. */
export async function advanceStage(
  client: TolvaranClient,
  projectId: string,
  toStage: number,
  note?: string | null,
): Promise<StageTransitionRow> {
  requireTextLimits('stage_transitions', { note });
  const trimmed = note == null || note.trim() === '' ? null : note.trim();
  if (!isDemo(client)) {
    const { data, error } = await requireRaw(client).rpc(ADVANCE_STAGE_FN, {
      [ADVANCE_STAGE_ARGS.projectId]: projectId,
      [ADVANCE_STAGE_ARGS.toStage]: toStage,
      [ADVANCE_STAGE_ARGS.note]: trimmed,
    });
    // Rethrown as it came: the gate's parser and the screen read its message, code and hint.
    if (error) throw error;
    return data as StageTransitionRow;
  }
  const rows = await readGateRows(client, projectId);
  const prediction = predictGate(toStage, evidenceOf(rows, trimmed));
  if (!prediction.ok) throw new GateRefusal(prediction.code);
  const actor = await requireActor(client);
  const state = demoState();
  const index = state.projects.findIndex((candidate) => candidate.id === projectId);
  const current = state.projects[index];
  if (index < 0 || current === undefined || rows.project === null) throw new GateRefusal('GATE_PROJECT_NOT_FOUND');
  const at = nowIso();
  state.projects[index] = { ...current, stage: toStage, updated_at: at };
  const transition: StageTransitionRow = {
    id: newUuid(),
    project_id: projectId,
    from_stage: rows.project.stage,
    to_stage: toStage,
    actor_id: actor.userId,
    actor_role: actor.role,
    note: trimmed,
    evidence: receiptOf(rows, rows.project.stage, toStage),
    created_at: at,
  };
  state.transitions.push(transition);
  return settle(transition);
}

// ---- Readers ---------------------------------------------------------------

/** The project's transitions, newest first. */
export function listTransitions(client: TolvaranClient, projectId: string): Promise<readonly StageTransitionRow[]> {
  return client.db.listTransitions(projectId);
}

/** Every transition of the workspace, newest first, in one request. */
export function listAllTransitions(client: TolvaranClient): Promise<readonly StageTransitionRow[]> {
  return client.db.listAllTransitions();
}

/** Every project the caller may read, archived included, by stage and then deadline (none last). */
export function listProjects(client: TolvaranClient): Promise<readonly ProjectRow[]> {
  return client.db.listProjects();
}

export function getProject(client: TolvaranClient, projectId: string): Promise<ProjectRow | null> {
  return client.db.getProject(projectId);
}
