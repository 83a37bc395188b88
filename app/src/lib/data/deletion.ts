// Owner deletion: the counts a dialog shows before anyone confirms, the two
// deletion calls, and in demo mode the procedures' whole definer path over the
// demo store. Every check runs before the first removal, so a refused call
// removes nothing.
import { asPipelineRole } from '@/lib/gates';
import { demoState, type DemoAssetObject } from '@/lib/demo/state';
import {
  DELETE_BRIEF_DRAFT_ARGS,
  DELETE_BRIEF_DRAFT_FN,
  DELETE_PROJECT_ARGS,
  DELETE_PROJECT_FN,
  NO_CLIENT_DELETION_COUNTS,
  NO_DELETION_COUNTS,
  clientCountTotal,
  countTotal,
  mayPurge,
  predictBriefPurge,
  predictProjectPurge,
  type ClientDeletionCounts,
  type DeletionCounts,
  type PurgeIdentity,
  type PurgePrediction,
} from '@/lib/purge';
import type { BriefRow, ClientRow, DeletionLogRow, ProjectRow, TolvaranClient } from '@/lib/supabase';
import { PurgeRefusal } from './errors';
import { isDemo, newUuid, nowIso, requireRaw, row, settle } from './internal';

export interface ProjectDeletionPreview {
  readonly project: ProjectRow | null;
  readonly counts: DeletionCounts;
  readonly total: number;
}

export interface ClientDeletionPreview {
  readonly client: ClientRow | null;
  readonly counts: ClientDeletionCounts;
  /** The rows that actually go; unlinked projects excluded. */
  readonly total: number;
}

export interface BriefDeletionPreview {
  readonly brief: BriefRow | null;
  readonly project: ProjectRow | null;
  readonly assets: number;
  readonly amendments: number;
}

/** The session as the deletion procedures see it: an inactive profile has no role. */
export async function purgeIdentity(client: TolvaranClient): Promise<PurgeIdentity> {
  const session = await client.auth.getSession();
  if (session == null) return { authenticated: false, role: null };
  return { authenticated: true, role: session.profile.active ? asPipelineRole(session.profile.role) : null };
}

// ---- Previews (a prediction; the tombstone carries the database's own counts)

export async function deletionPreview(client: TolvaranClient, projectId: string): Promise<ProjectDeletionPreview> {
  const project = await client.db.getProject(projectId);
  if (project === null) return { project: null, counts: NO_DELETION_COUNTS, total: 0 };
  const [briefs, amendments, transitions, internalTests, qaReports, handoffs] = await Promise.all([
    client.db.listBriefs(projectId),
    client.db.listBriefAmendments(projectId),
    client.db.listTransitions(projectId),
    client.db.listInternalTests(projectId),
    client.db.listQaReports(projectId),
    client.db.listReleaseHandoffs(projectId),
  ]);
  // One read per brief; a project has a handful.
  const assets = await Promise.all(briefs.map((brief) => client.db.listBriefAssets(brief.id)));
  const counts: DeletionCounts = {
    briefs: briefs.length,
    brief_assets: assets.reduce((sum, list) => sum + list.length, 0),
    brief_amendments: amendments.length,
    transitions: transitions.length,
    internal_tests: internalTests.length,
    qa_reports: qaReports.length,
    release_handoffs: handoffs.length,
  };
  return { project, counts, total: countTotal(counts) };
}

export async function clientDeletionPreview(client: TolvaranClient, clientId: string): Promise<ClientDeletionPreview> {
  const record = await client.db.getClient(clientId);
  if (record === null) return { client: null, counts: NO_CLIENT_DELETION_COUNTS, total: 0 };
  const [interactions, files, payments, changeOrders, projects] = await Promise.all([
    client.db.listClientInteractions(clientId),
    client.db.listClientFiles(clientId),
    client.db.listPayments({ clientId }),
    client.db.listChangeOrders({ clientId }),
    client.db.listProjects(),
  ]);
  const counts: ClientDeletionCounts = {
    interactions: interactions.length,
    files: files.length,
    payments: payments.length,
    paid_payments: payments.filter((payment) => payment.status === 'paid').length,
    change_orders: changeOrders.length,
    projects_unlinked: projects.filter((project) => project.client_id === clientId).length,
  };
  return { client: record, counts, total: clientCountTotal(counts) };
}

export async function briefDeletionPreview(client: TolvaranClient, briefId: string): Promise<BriefDeletionPreview> {
  const brief = await client.db.getBrief(briefId);
  if (brief === null) return { brief: null, project: null, assets: 0, amendments: 0 };
  const [project, assets, amendments] = await Promise.all([
    client.db.getProject(brief.project_id),
    client.db.listBriefAssets(briefId),
    client.db.listBriefAmendments(brief.project_id),
  ]);
  // Only the amendment entry that produced this draft goes with it.
  return { brief, project, assets: assets.length, amendments: amendments.filter((a) => a.brief_id === briefId).length };
}

// ---- Predictions with the session read for the caller ------------------------

export async function predictProjectDeletion(
  client: TolvaranClient,
  project: ProjectRow | null,
  typedSlug: string,
): Promise<PurgePrediction> {
  return predictProjectPurge(await purgeIdentity(client), project, typedSlug);
}

export async function predictBriefDeletion(client: TolvaranClient, brief: BriefRow | null): Promise<PurgePrediction> {
  return predictBriefPurge(await purgeIdentity(client), brief);
}

// ---- The calls ---------------------------------------------------------------

/** Deletes the project and everything under it; the database checks the typed slug again on its own side. */
export async function deleteProject(
  client: TolvaranClient,
  projectId: string,
  confirmSlug: string,
): Promise<DeletionLogRow> {
  if (!isDemo(client)) {
    const { data, error } = await requireRaw(client).rpc(DELETE_PROJECT_FN, {
      [DELETE_PROJECT_ARGS.projectId]: projectId,
      [DELETE_PROJECT_ARGS.confirmSlug]: confirmSlug,
    });
    // Rethrown as it came: the refusal's sentence names the role and the slug.
    if (error) throw error;
    return data as DeletionLogRow;
  }
  return settle(demoDeleteProject(await purgeActor(client), projectId, confirmSlug));
}

/** Deletes an unsigned draft and what is attached to it; signed and amended versions never leave alone. */
export async function deleteBriefDraft(client: TolvaranClient, briefId: string): Promise<DeletionLogRow> {
  if (!isDemo(client)) {
    return row<DeletionLogRow>(requireRaw(client).rpc(DELETE_BRIEF_DRAFT_FN, { [DELETE_BRIEF_DRAFT_ARGS.briefId]: briefId }));
  }
  return settle(demoDeleteBriefDraft(await purgeActor(client), briefId));
}

// ---- The demo definer path -----------------------------------------------------

// The procedures' caller checks, in their order; the role is the session's, acting-role overlay included.
async function purgeActor(client: TolvaranClient): Promise<string> {
  const session = await client.auth.getSession();
  if (session == null) {
    throw new PurgeRefusal(
      'PURGE_NOT_AUTHENTICATED',
      'there is no signed-in user on this request.',
      'Sign in. The anon key cannot delete anything.',
    );
  }
  if (!session.profile.active) {
    throw new PurgeRefusal(
      'PURGE_INACTIVE',
      'your profile is missing or not active, so you are not a user of this app yet.',
      'An owner activates a profile from Settings.',
    );
  }
  if (!mayPurge(asPipelineRole(session.profile.role))) {
    throw new PurgeRefusal(
      'PURGE_NOT_OWNER',
      `a ${session.profile.role} may not delete this — deletion belongs to the owner.`,
      'Ask the owner. dev, cm, qa, release_manager and contractor hold no deletion.',
    );
  }
  return session.userId;
}

/** Removes the matching rows from the array itself and answers how many went. */
function removeWhere<T>(rows: T[], doomed: (row: T) => boolean): number {
  let removed = 0;
  for (let i = rows.length - 1; i >= 0; i -= 1) {
    if (doomed(rows[i] as T)) {
      rows.splice(i, 1);
      removed += 1;
    }
  }
  return removed;
}

// Stored objects are addressed "{project id}/{brief id}/{file}": the path, not a key, says whose they are.
// Their object URLs are revoked as they go, as a reset does.
function removeAssetObjects(segment: 0 | 1, id: string): number {
  return removeWhere(demoState().assetObjects, (object: DemoAssetObject) => {
    if (object.path.split('/')[segment] !== id) return false;
    if (object.url.startsWith('blob:') && typeof URL.revokeObjectURL === 'function') URL.revokeObjectURL(object.url);
    return true;
  });
}

function demoDeleteProject(actorId: string, projectId: string, confirmSlug: string): DeletionLogRow {
  const state = demoState();
  const project = state.projects.find((candidate) => candidate.id === projectId);
  if (project === undefined) throw new PurgeRefusal('PURGE_NOT_FOUND', `no project with id ${projectId}.`);
  const typed = confirmSlug.trim();
  if (typed !== project.slug) {
    throw new PurgeRefusal(
      'PURGE_SLUG_MISMATCH',
      `this deletes ${project.slug}, and the confirmation reads ${typed === '' ? '(nothing)' : typed} — they have to match.`,
      'Type the project slug exactly. It is the last thing standing between a click and history.',
    );
  }
  const briefIds = new Set(state.briefs.filter((brief) => brief.project_id === projectId).map((brief) => brief.id));
  const ofProject = (r: { project_id: string }) => r.project_id === projectId;
  const counts: DeletionCounts = {
    briefs: briefIds.size,
    brief_assets: state.briefAssets.filter((asset) => briefIds.has(asset.brief_id)).length,
    brief_amendments: state.briefAmendments.filter(ofProject).length,
    transitions: state.transitions.filter(ofProject).length,
    internal_tests: state.internalTests.filter(ofProject).length,
    qa_reports: state.qaReports.filter(ofProject).length,
    release_handoffs: state.releaseHandoffs.filter(ofProject).length,
  };
  // The procedure's order: stored objects, children, then the project.
  const storageObjects = removeAssetObjects(0, projectId);
  removeWhere(state.briefAssets, (asset) => briefIds.has(asset.brief_id));
  removeWhere(state.briefAmendments, ofProject);
  removeWhere(state.briefs, ofProject);
  removeWhere(state.releaseHandoffs, ofProject);
  removeWhere(state.qaReports, ofProject);
  removeWhere(state.internalTests, ofProject);
  removeWhere(state.transitions, ofProject);
  // They go with the project but are not counted: the tombstone's keys predate the table.
  removeWhere(state.sessionMetrics, ofProject);
  removeWhere(state.projects, (candidate) => candidate.id === projectId);
  // Demo mode keeps no tombstone table: a record of deletions that a reload erases would say something false.
  return {
    id: newUuid(),
    deleted_at: nowIso(),
    deleted_by: actorId,
    kind: 'project',
    slug: project.slug,
    name: project.name,
    detail: {
      project_id: project.id,
      stage: project.stage,
      status: project.status,
      client_name: project.client_name,
      ...counts,
      storage_objects: storageObjects,
      storage: 'removed',
    },
  };
}

function demoDeleteBriefDraft(actorId: string, briefId: string): DeletionLogRow {
  const state = demoState();
  const brief = state.briefs.find((candidate) => candidate.id === briefId);
  if (brief === undefined) throw new PurgeRefusal('PURGE_NOT_FOUND', `no brief with id ${briefId}.`);
  if (brief.status !== 'draft') {
    throw new PurgeRefusal(
      'PURGE_BRIEF_NOT_DRAFT',
      `brief v${brief.version} is ${brief.status} — a ${brief.status} version is history, and history leaves with its project or not at all.`,
      'Delete the whole project instead, if that is really what is meant.',
    );
  }
  const project = state.projects.find((candidate) => candidate.id === brief.project_id);
  const ofBrief = (r: { brief_id: string }) => r.brief_id === briefId;
  const assets = state.briefAssets.filter(ofBrief).length;
  const amendments = state.briefAmendments.filter(ofBrief).length;
  const storageObjects = removeAssetObjects(1, briefId);
  removeWhere(state.briefAssets, ofBrief);
  removeWhere(state.briefAmendments, ofBrief);
  removeWhere(state.briefs, (candidate) => candidate.id === briefId);
  return {
    id: newUuid(),
    deleted_at: nowIso(),
    deleted_by: actorId,
    kind: 'brief_draft',
    slug: `${project?.slug ?? 'unknown-project'}/v${brief.version}`,
    name: `${project?.name ?? 'Unknown project'} — brief v${brief.version}`,
    detail: {
      brief_id: brief.id,
      project_id: brief.project_id,
      version: brief.version,
      lint_verdict: brief.lint_verdict,
      supersedes_id: brief.supersedes_id,
      brief_assets: assets,
      brief_amendments: amendments,
      storage_objects: storageObjects,
      storage: 'removed',
    },
  };
}
