// The briefs data module: the project's brief versions, drafts, signing,
// amendments and the spec registry, live against the backend and in demo
// mode against the demo store. Every write that can change the verdict
// stores the payload together with the lint of that payload, because the
// backend's sign constraint and the stage-2 gate read the stored verdict.
import {
  DOCS_12_SHA256,
  EMPTY_BRIEF_DATA,
  INITIAL_VERSION,
  SIGN_BRIEF_ARGS,
  SIGN_BRIEF_FN,
  SIGN_STATEMENT,
  SPEC_VERSION,
  buildSignOff,
  bumpForChanges,
  byVersionNewestFirst,
  displayStoredVersion,
  canSign,
  nextVersion,
  parseBriefData,
  runLint,
  type AmendmentBump,
  type AmendmentChange,
  type BriefData,
  type LintFinding,
  type Verdict,
} from '@/lib/brief';
import { demoState } from '@/lib/demo/state';
import type { BriefAmendmentRow, BriefRow, Json, SpecRegistryRow, TolvaranClient } from '@/lib/supabase';
import { DataRefusal } from './errors';
import { createProject, type NewProject } from './stage';
import { done, isBlank, isDemo, maybe, newUuid, nowIso, requireActor, requireRaw, requireRole, row, settle, todayIso } from './internal';

/** What every new row and payload is stamped with: the document digest the registry and the gate compare. */
export const BRIEF_SPEC_VERSION = SPEC_VERSION;
export const BRIEF_SPEC_SHA = DOCS_12_SHA256;

export interface StoredLint {
  readonly lint_verdict: Verdict;
  readonly lint_findings: readonly LintFinding[];
  readonly lint_ran_at: string;
}

export function lintColumns(data: BriefData, at: string = nowIso()): StoredLint {
  const lint = runLint(data);
  return { lint_verdict: lint.verdict, lint_findings: lint.findings, lint_ran_at: at };
}

function stamp(data: BriefData): BriefData {
  return { ...data, specVersion: BRIEF_SPEC_VERSION, specSha: BRIEF_SPEC_SHA };
}

const asJson = (data: BriefData) => data as unknown as Json;
const findingsJson = (lint: StoredLint) => lint.lint_findings as unknown as Json[];

// ---- Reads ---------------------------------------------------------------------

/** Every version of the project, newest first by number ("1.10" before "1.9"), never by text. */
export async function getBriefVersions(client: TolvaranClient, projectId: string): Promise<BriefRow[]> {
  const rows = await client.db.listBriefs(projectId);
  return [...rows].sort(byVersionNewestFirst);
}

export async function getDraft(client: TolvaranClient, projectId: string): Promise<BriefRow | null> {
  return (await client.db.listBriefs(projectId)).find((brief) => brief.status === 'draft') ?? null;
}

export async function getSignedBrief(client: TolvaranClient, projectId: string): Promise<BriefRow | null> {
  return (await client.db.listBriefs(projectId)).find((brief) => brief.status === 'signed') ?? null;
}

export function getBrief(client: TolvaranClient, briefId: string): Promise<BriefRow | null> {
  return client.db.getBrief(briefId);
}

export async function listAmendments(client: TolvaranClient, projectId: string): Promise<BriefAmendmentRow[]> {
  return [...(await client.db.listBriefAmendments(projectId))];
}

export async function listSpecRegistry(client: TolvaranClient): Promise<SpecRegistryRow[]> {
  return [...(await client.db.listSpecRegistry())];
}

/** Every brief version in the workspace; callers group by project and sort themselves. */
export async function listAllBriefs(client: TolvaranClient): Promise<BriefRow[]> {
  return [...(await client.db.listAllBriefs())];
}

// ---- Demo store halves ----------------------------------------------------------

function demoReplaceBrief(briefId: string, patch: Partial<BriefRow>): BriefRow {
  const state = demoState();
  const index = state.briefs.findIndex((brief) => brief.id === briefId);
  if (index < 0) throw new DataRefusal('NOT_FOUND', `No brief with id ${briefId}.`);
  const next = { ...state.briefs[index], ...patch };
  state.briefs[index] = next;
  return next;
}

function demoInsertBrief(fields: Omit<BriefRow, 'id' | 'signed_by' | 'signed_at' | 'cm_initials' | 'sign_statement' | 'created_at' | 'updated_at'>): BriefRow {
  const at = nowIso();
  const brief: BriefRow = {
    ...fields,
    id: newUuid(),
    signed_by: null,
    signed_at: null,
    cm_initials: null,
    sign_statement: null,
    created_at: at,
    updated_at: at,
  };
  demoState().briefs.push(brief);
  return brief;
}

/**
 * The procedure's first step, played by the demo store: the version a draft
 * supersedes leaves the signed state. Live, only the sign procedure may do it.
 */
export function supersede(client: TolvaranClient, supersededId: string | null): void {
  if (!isDemo(client)) {
    throw new DataRefusal(
      'SUPERSEDE_UNAVAILABLE',
      'The supersede flip is not a client statement: it happens inside sign_brief() (migration 0006), together with the signature.',
      'Call signBrief() on the superseding draft; it routes through the RPC.',
    );
  }
  if (supersededId === null) return;
  const old = demoState().briefs.find((brief) => brief.id === supersededId);
  if (old && old.status === 'signed') demoReplaceBrief(old.id, { status: 'amended', updated_at: nowIso() });
}

// ---- Writes ---------------------------------------------------------------------

/** A draft for an existing project, or for a project created in the same call. */
export type DraftTarget = { readonly projectId: string } | { readonly newProject: NewProject };

async function insertDraft(
  client: TolvaranClient,
  actorId: string,
  fields: { projectId: string; version: string; supersedesId: string | null; data: BriefData },
): Promise<BriefRow> {
  const data = stamp(fields.data);
  const lint = lintColumns(data);
  const inserted = {
    project_id: fields.projectId,
    version: fields.version,
    supersedes_id: fields.supersedesId,
    data: asJson(data),
    spec_version: BRIEF_SPEC_VERSION,
    spec_sha: BRIEF_SPEC_SHA,
    lint_verdict: lint.lint_verdict,
    lint_findings: findingsJson(lint),
    lint_ran_at: lint.lint_ran_at,
    status: 'draft' as const,
    created_by: actorId,
  };
  if (!isDemo(client)) {
    return row<BriefRow>(requireRaw(client).from('briefs').insert(inserted).select().single());
  }
  return settle(demoInsertBrief(inserted));
}

export async function createDraft(client: TolvaranClient, target: DraftTarget): Promise<BriefRow> {
  const actor = await requireActor(client);
  requireRole(actor, 'briefs_insert', 'create a brief draft');
  const projectId = 'projectId' in target ? target.projectId : (await createProject(client, target.newProject)).id;
  const versions = await getBriefVersions(client, projectId);
  const draft = versions.find((brief) => brief.status === 'draft');
  if (draft) {
    throw new DataRefusal(
      'DRAFT_EXISTS',
      `This project already has a draft brief (${displayStoredVersion(draft.version)}). One draft per project — briefs_one_draft_idx.`,
      'Open the existing draft, or sign it before starting another version.',
    );
  }
  const signed = versions.find((brief) => brief.status === 'signed');
  if (signed) {
    throw new DataRefusal(
      'AMENDMENT_REQUIRED',
      `This project's brief is signed at ${displayStoredVersion(signed.version)}. A signed brief changes only through an amendment.`,
      'Use createAmendment() — it writes the docs/12 §13 log entry a bare draft would skip.',
    );
  }
  const version = versions.length === 0 ? INITIAL_VERSION : nextVersion(versions[0].version, 'minor');
  return insertDraft(client, actor.userId, { projectId, version, supersedesId: null, data: EMPTY_BRIEF_DATA });
}

export interface SaveDraftOptions {
  /** The `updated_at` this client last saw. */
  readonly expectedUpdatedAt?: string;
}

function staleWrite(lastSaved: string): DataRefusal {
  return new DataRefusal(
    'STALE_WRITE',
    'Someone else saved this brief while you were typing, so your write was not applied.',
    `Reload the draft (last saved ${lastSaved}) and re-apply your change.`,
  );
}

async function readBrief(client: TolvaranClient, briefId: string): Promise<BriefRow> {
  const brief = await client.db.getBrief(briefId);
  if (!brief) throw new DataRefusal('NOT_FOUND', `No brief with id ${briefId}.`);
  return brief;
}

/** The autosave's one write. A lost race is STALE_WRITE and leaves the row as it was. */
export async function saveDraft(
  client: TolvaranClient,
  briefId: string,
  data: unknown,
  options: SaveDraftOptions = {},
): Promise<BriefRow> {
  const actor = await requireActor(client);
  requireRole(actor, 'briefs_update', 'save a brief draft');
  const current = await readBrief(client, briefId);
  if (current.status !== 'draft') {
    throw new DataRefusal(
      'NOT_A_DRAFT',
      `Brief ${displayStoredVersion(current.version)} is ${current.status}; a ${current.status} brief is never edited in place (docs/12 §13).`,
      'Amend it instead — that creates the next version.',
    );
  }
  const payload = stamp(parseBriefData(data));
  const lint = lintColumns(payload);
  const patch = { data: asJson(payload), lint_verdict: lint.lint_verdict, lint_findings: findingsJson(lint), lint_ran_at: lint.lint_ran_at };
  if (!isDemo(client)) {
    let query = requireRaw(client).from('briefs').update(patch).eq('id', briefId).eq('status', 'draft');
    if (options.expectedUpdatedAt !== undefined) query = query.eq('updated_at', options.expectedUpdatedAt);
    const saved = await maybe<BriefRow>(query.select().maybeSingle());
    if (!saved) throw staleWrite(current.updated_at);
    return saved;
  }
  if (options.expectedUpdatedAt !== undefined && current.updated_at !== options.expectedUpdatedAt) {
    throw staleWrite(current.updated_at);
  }
  return settle(demoReplaceBrief(briefId, { ...patch, updated_at: nowIso() }));
}

export interface SignBriefInput {
  /** The signing profile's id, checked against the session. */
  readonly signedBy: string;
  readonly cmName: string;
  /** Typed in the dialog, never derived from the profile. */
  readonly initials: string;
  /** YYYY-MM-DD; today (UTC) by default. */
  readonly date?: string;
}

export async function signBrief(client: TolvaranClient, briefId: string, input: SignBriefInput): Promise<BriefRow> {
  const actor = await requireActor(client);
  requireRole(actor, 'briefs_update', 'sign a brief');
  if (input.signedBy !== actor.userId) {
    throw new DataRefusal(
      'SIGNER_MISMATCH',
      'A brief is signed by the person signing it — migration 0002 checks `signed_by = auth.uid()`.',
    );
  }
  if (isBlank(input.initials)) {
    throw new DataRefusal('LINT_FAILED', 'The CM types their own initials. tr-brief never signs on the CM’s behalf.');
  }
  const current = await readBrief(client, briefId);
  if (current.status !== 'draft') {
    throw new DataRefusal('NOT_A_DRAFT', `Brief ${displayStoredVersion(current.version)} is already ${current.status}.`);
  }
  const date = input.date ?? todayIso();
  const base = parseBriefData(current.data);
  const request = { cm_name: input.cmName, date, brief_version: current.version, initials: input.initials };
  // Rule 8 reads the block, so the candidate carries it before it is linted:
  // the payload stored is the payload linted.
  const candidate: BriefData = { ...base, signOff: { ...request, statement: SIGN_STATEMENT } };
  const verdict = canSign(candidate);
  if (!verdict.ok) {
    throw new DataRefusal('LINT_FAILED', `Refusing to sign. ${verdict.reason}`, 'Fix the findings in the lint panel; never sign around them.');
  }
  const payload = stamp({ ...base, signOff: buildSignOff(request, verdict.lint) });
  const at = nowIso();
  const patch = { data: asJson(payload), lint_verdict: 'PASS' as const, lint_findings: [] as Json[], lint_ran_at: at };
  const initials = input.initials.trim();
  if (!isDemo(client)) {
    const raw = requireRaw(client);
    const staged = await maybe<BriefRow>(
      raw.from('briefs').update(patch).eq('id', briefId).eq('status', 'draft').select().maybeSingle(),
    );
    if (!staged) throw staleWrite(current.updated_at);
    return row<BriefRow>(
      raw
        .rpc(SIGN_BRIEF_FN, {
          [SIGN_BRIEF_ARGS.briefId]: briefId,
          [SIGN_BRIEF_ARGS.signedByName]: input.cmName,
          [SIGN_BRIEF_ARGS.initials]: initials,
        })
        .single(),
    );
  }
  supersede(client, current.supersedes_id);
  return settle(
    demoReplaceBrief(briefId, {
      ...patch,
      status: 'signed',
      signed_by: actor.userId,
      signed_at: at,
      cm_initials: initials,
      sign_statement: SIGN_STATEMENT,
      updated_at: at,
    }),
  );
}

export interface AmendmentInput {
  readonly changes: readonly AmendmentChange[];
  readonly reason: string;
  readonly impact: string;
  readonly cmInitials: string;
  /** Overrides the proposed bump. */
  readonly kind?: AmendmentBump;
  /** The new version's payload; a copy of the signed version's by default. */
  readonly data?: unknown;
  readonly date?: string;
}

export interface AmendmentResult {
  readonly brief: BriefRow;
  readonly amendment: BriefAmendmentRow;
}

export async function createAmendment(
  client: TolvaranClient,
  projectId: string,
  input: AmendmentInput,
): Promise<AmendmentResult> {
  const actor = await requireActor(client);
  requireRole(actor, 'brief_amendments_insert', 'amend a brief');
  if (input.changes.length === 0) {
    throw new DataRefusal(
      'AMENDMENT_EMPTY',
      'An amendment records what changed — `brief_amendments_changes_nonempty` refuses an empty change set.',
    );
  }
  for (const name of ['reason', 'impact', 'cmInitials'] as const) {
    if (isBlank(input[name])) {
      throw new DataRefusal('ASSET_SHAPE', `An amendment needs its ${name}. docs/12 §13: "none" is TYPED, never left empty.`);
    }
  }
  const versions = await getBriefVersions(client, projectId);
  const signed = versions.find((brief) => brief.status === 'signed');
  if (!signed) {
    throw new DataRefusal('NO_SIGNED_BRIEF', 'There is no signed brief on this project to amend.', 'Sign v1.0 first — an amendment amends something.');
  }
  const draft = versions.find((brief) => brief.status === 'draft');
  if (draft) {
    throw new DataRefusal('DRAFT_EXISTS', `${displayStoredVersion(draft.version)} is already an open draft on this project — one draft at a time.`);
  }
  const bump = input.kind ?? bumpForChanges(input.changes.map((change) => change.field_id));
  const toVersion = nextVersion(signed.version, bump);
  const date = input.date ?? todayIso();
  const reason = input.reason.trim();
  const impact = input.impact.trim();
  const cmInitials = input.cmInitials.trim();
  const base = parseBriefData(input.data ?? signed.data);
  const data: BriefData = {
    ...base,
    signOff: null,
    amendments: [
      ...base.amendments,
      { from_version: signed.version, to_version: toVersion, bump, date, changes: [...input.changes], reason, impact, cm_initials: cmInitials },
    ],
  };
  const brief = await insertDraft(client, actor.userId, { projectId, version: toVersion, supersedesId: signed.id, data });
  const inserted = {
    project_id: projectId,
    brief_id: brief.id,
    from_version: signed.version,
    to_version: toVersion,
    bump,
    changes: input.changes as unknown as BriefAmendmentRow['changes'],
    reason,
    impact,
    cm_initials: cmInitials,
    created_by: actor.userId,
  };
  if (!isDemo(client)) {
    const amendment = await row<BriefAmendmentRow>(
      requireRaw(client).from('brief_amendments').insert(inserted).select().single(),
    );
    return { brief, amendment };
  }
  const amendment: BriefAmendmentRow = { ...inserted, id: newUuid(), created_at: nowIso() };
  demoState().briefAmendments.push(amendment);
  return settle({ brief, amendment });
}

export interface RegisterSpecInput {
  readonly specVersion?: string;
  readonly specSha?: string;
}

/** Owner only; registering a digest twice answers the existing row. */
export async function registerSpec(client: TolvaranClient, input: RegisterSpecInput = {}): Promise<SpecRegistryRow> {
  const actor = await requireActor(client);
  requireRole(actor, 'spec_registry_insert', 'register a brief spec');
  const specVersion = input.specVersion ?? BRIEF_SPEC_VERSION;
  const specSha = input.specSha ?? BRIEF_SPEC_SHA;
  const existing = (await listSpecRegistry(client)).find((entry) => entry.spec_sha === specSha);
  if (existing) return existing;
  if (!isDemo(client)) {
    // ON CONFLICT DO NOTHING: a real upsert's update would meet the append-only trigger.
    await done(
      requireRaw(client)
        .from('spec_registry')
        .upsert({ spec_sha: specSha, spec_version: specVersion, registered_by: actor.userId }, { onConflict: 'spec_sha', ignoreDuplicates: true }),
    );
    const stored = (await listSpecRegistry(client)).find((entry) => entry.spec_sha === specSha);
    if (!stored) throw new DataRefusal('NOT_FOUND', 'The spec was registered but could not be read back.');
    return stored;
  }
  const entry: SpecRegistryRow = { spec_sha: specSha, spec_version: specVersion, registered_by: actor.userId, registered_at: nowIso() };
  demoState().specRegistry.unshift(entry);
  return settle(entry);
}
