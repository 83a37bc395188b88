// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore, type DemoAssetObject } from '@/lib/demo';
import type { AppRoleName, BriefAssetRow, BriefRow } from '@/lib/supabase';
import { describePurgeFailure } from '@/lib/purge';
import {
  briefDeletionPreview,
  clientDeletionPreview,
  deleteBriefDraft,
  deleteProject,
  deletionPreview,
  predictProjectDeletion,
  purgeIdentity,
} from './deletion';
import { PurgeRefusal } from './errors';

const client = createDemoClient();
const REVIEW = ID.projectReview;

let revoke: ReturnType<typeof vi.fn>;
beforeEach(() => {
  resetDemoStore();
  // The test environment may lack the platform call; the spy stands in for it either way.
  if (typeof URL.revokeObjectURL !== 'function') URL.revokeObjectURL = () => {};
  revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {}) as unknown as ReturnType<typeof vi.fn>;
});

function asset(id: string, briefId: string, path: string): BriefAssetRow {
  return {
    id,
    brief_id: briefId,
    field_key: 'assets.logo',
    status: 'attached',
    filename: 'logo.png',
    storage_path: path,
    mime: 'image/png',
    bytes: 10,
    checksum_sha256: null,
    due_date: null,
    owner_name: null,
    cm_initials: null,
    uploaded_by: null,
    created_at: '2026-08-01T00:00:00.000Z',
    updated_at: '2026-08-01T00:00:00.000Z',
  };
}

const object = (path: string, url: string): DemoAssetObject => ({ path, filename: 'f', mime: 'image/png', bytes: 1, url });

// Two stored files on the review project's brief, one on another project's.
function seedAssets() {
  const s = demoState();
  s.briefAssets.push(
    asset('as-1', ID.briefReview, `${REVIEW}/${ID.briefReview}/a.png`),
    asset('as-2', ID.briefReview, `${REVIEW}/${ID.briefReview}/b.png`),
    asset('as-3', ID.briefRelease, `${ID.projectRelease}/${ID.briefRelease}/c.png`),
  );
  s.assetObjects.push(
    object(`${REVIEW}/${ID.briefReview}/a.png`, 'blob:a'),
    object(`${REVIEW}/${ID.briefReview}/b.png`, 'demo-asset:b'),
    object(`${ID.projectRelease}/${ID.briefRelease}/c.png`, 'blob:c'),
  );
}

const snapshot = () => structuredClone({ ...demoState(), passwords: null });

describe('the demo project deletion', () => {
  it('removes the project and everything under it, and answers a tombstone with the counts', async () => {
    seedAssets();
    const s = demoState();
    const preview = await deletionPreview(client, REVIEW);
    const untouched = {
      projects: s.projects.filter((p) => p.id !== REVIEW),
      transitions: s.transitions.filter((t) => t.project_id !== REVIEW),
      assets: s.briefAssets.filter((a) => a.id === 'as-3'),
      objects: s.assetObjects.filter((o) => o.url === 'blob:c'),
      metrics: s.sessionMetrics.filter((m) => m.project_id !== REVIEW),
      payments: [...s.payments],
      agreements: [...s.agreements],
    };
    const counts = { briefs: 1, brief_assets: 2, brief_amendments: 0, transitions: 5, internal_tests: 1, qa_reports: 1, release_handoffs: 0 };
    expect(preview).toMatchObject({ counts, total: 10 });

    const tombstone = await deleteProject(client, REVIEW, '  olive-row-bistro ');
    expect(tombstone).toMatchObject({
      deleted_by: ID.ownerProfile,
      kind: 'project',
      slug: 'olive-row-bistro',
      name: 'Olive Row Bistro website',
      detail: { project_id: REVIEW, stage: 5, status: 'active', client_name: 'Olive Row Bistro', ...counts, storage_objects: 2, storage: 'removed' },
    });
    expect(revoke.mock.calls).toEqual([['blob:a']]);

    const after = demoState();
    expect(after.projects).toEqual(untouched.projects);
    expect(after.transitions).toEqual(untouched.transitions);
    expect(after.briefAssets).toEqual(untouched.assets);
    expect(after.assetObjects).toEqual(untouched.objects);
    expect(after.sessionMetrics).toEqual(untouched.metrics);
    expect(after.briefs.some((b) => b.project_id === REVIEW)).toBe(false);
    expect([after.internalTests, after.qaReports].flat().some((r) => r.project_id === REVIEW)).toBe(false);
    // Rows of other tables that name the project are the backend's business.
    expect(after.payments).toEqual(untouched.payments);
    expect(after.agreements).toEqual(untouched.agreements);
    expect(await deletionPreview(client, REVIEW)).toEqual({
      project: null,
      counts: { briefs: 0, brief_assets: 0, brief_amendments: 0, transitions: 0, internal_tests: 0, qa_reports: 0, release_handoffs: 0 },
      total: 0,
    });
  });

  const signedOut = () => (demoState().signedInId = null);
  const inactive = () => {
    const s = demoState();
    s.profiles = s.profiles.map((p) => (p.id === ID.ownerProfile ? { ...p, active: false } : p));
  };
  it.each<[string, () => void, AppRoleName, string, string, string, string | null]>([
    ['signed out', signedOut, 'owner', REVIEW, 'olive-row-bistro', 'PURGE_NOT_AUTHENTICATED: there is no signed-in user on this request.', 'Sign in. The anon key cannot delete anything.'],
    ['inactive', inactive, 'owner', REVIEW, 'olive-row-bistro', 'PURGE_INACTIVE: your profile is missing or not active, so you are not a user of this app yet.', 'An owner activates a profile from Settings.'],
    ['acting as cm', () => {}, 'cm', REVIEW, 'olive-row-bistro', 'PURGE_NOT_OWNER: a cm may not delete this — deletion belongs to the owner.', 'Ask the owner. dev, cm, qa, release_manager and contractor hold no deletion.'],
    ['acting as partner', () => {}, 'partner', REVIEW, 'olive-row-bistro', 'PURGE_NOT_OWNER: a partner may not delete this — deletion belongs to the owner.', 'Ask the owner. dev, cm, qa, release_manager and contractor hold no deletion.'],
    ['an unknown project', () => {}, 'owner', 'nope', 'x', 'PURGE_NOT_FOUND: no project with id nope.', null],
    ['another letter case', () => {}, 'owner', REVIEW, 'Olive-Row-Bistro', 'PURGE_SLUG_MISMATCH: this deletes olive-row-bistro, and the confirmation reads Olive-Row-Bistro — they have to match.', 'Type the project slug exactly. It is the last thing standing between a click and history.'],
    ['an empty confirmation', () => {}, 'owner', REVIEW, '   ', 'PURGE_SLUG_MISMATCH: this deletes olive-row-bistro, and the confirmation reads (nothing) — they have to match.', 'Type the project slug exactly. It is the last thing standing between a click and history.'],
  ])('refuses %s and removes nothing', async (_name, setup, role, projectId, typed, message, hint) => {
    seedAssets();
    setup();
    client.demo.setActingRole(role);
    const before = snapshot();
    const failure = await deleteProject(client, projectId, typed).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(PurgeRefusal);
    expect(failure).toMatchObject({ message, hint, code: 'P0001' });
    expect(snapshot()).toEqual(before);
    expect(revoke).not.toHaveBeenCalled();
  });

  it('predicts a partner as having no role while the call refuses them as no owner', async () => {
    client.demo.setActingRole('partner');
    const project = demoState().projects.find((p) => p.id === REVIEW)!;
    expect(await purgeIdentity(client)).toEqual({ authenticated: true, role: null });
    expect(await predictProjectDeletion(client, project, 'olive-row-bistro')).toEqual({ ok: false, code: 'PURGE_INACTIVE' });
    const failure = await deleteProject(client, REVIEW, 'olive-row-bistro').catch((e: unknown) => e);
    expect(describePurgeFailure(failure).code).toBe('PURGE_NOT_OWNER');
  });

  it('reads the identity of an inactive owner as no role', async () => {
    const s = demoState();
    s.profiles = s.profiles.map((p) => (p.id === ID.ownerProfile ? { ...p, active: false } : p));
    expect(await purgeIdentity(client)).toEqual({ authenticated: true, role: null });
  });
});

describe('the demo brief draft deletion', () => {
  function draftOf(base: BriefRow): BriefRow {
    return { ...base, id: 'draft-1', version: '1.1', status: 'draft', supersedes_id: base.id, lint_verdict: 'FAIL' };
  }

  it('removes a draft with its assets, its amendment entry and its stored objects', async () => {
    seedAssets();
    const s = demoState();
    const signed = s.briefs.find((b) => b.id === ID.briefReview)!;
    s.briefs.push(draftOf(signed));
    s.briefAssets.push(asset('as-d', 'draft-1', `${REVIEW}/draft-1/d.png`));
    s.assetObjects.push(object(`${REVIEW}/draft-1/d.png`, 'blob:d'));
    s.briefAmendments.push(
      { id: 'am-1', project_id: REVIEW, brief_id: 'draft-1', from_version: '1.0', to_version: '1.1', bump: 'minor', changes: [], reason: 'r', impact: 'i', cm_initials: 'EL', created_by: null, created_at: '2026-08-20T00:00:00.000Z' },
      { id: 'am-0', project_id: REVIEW, brief_id: ID.briefReview, from_version: '0.9', to_version: '1.0', bump: 'minor', changes: [], reason: 'r', impact: 'i', cm_initials: 'EL', created_by: null, created_at: '2026-08-01T00:00:00.000Z' },
    );
    expect(await briefDeletionPreview(client, 'draft-1')).toMatchObject({ assets: 1, amendments: 1, project: { id: REVIEW } });

    const tombstone = await deleteBriefDraft(client, 'draft-1');
    expect(tombstone).toMatchObject({
      kind: 'brief_draft',
      slug: 'olive-row-bistro/v1.1',
      name: 'Olive Row Bistro website — brief v1.1',
      detail: { brief_id: 'draft-1', project_id: REVIEW, version: '1.1', lint_verdict: 'FAIL', supersedes_id: ID.briefReview, brief_assets: 1, brief_amendments: 1, storage_objects: 1, storage: 'removed' },
    });
    expect(s.briefs.map((b) => b.id)).not.toContain('draft-1');
    expect(s.briefAmendments.map((a) => a.id)).toEqual(['am-0']);
    expect(s.briefAssets.map((a) => a.id)).toEqual(['as-1', 'as-2', 'as-3']);
    expect(s.assetObjects).toHaveLength(3);
    expect(revoke.mock.calls).toEqual([['blob:d']]);
  });

  it('refuses a signed brief and removes nothing', async () => {
    seedAssets();
    const before = snapshot();
    const failure = await deleteBriefDraft(client, ID.briefReview).catch((e: unknown) => e);
    expect(failure).toMatchObject({
      purge: 'PURGE_BRIEF_NOT_DRAFT',
      message: 'PURGE_BRIEF_NOT_DRAFT: brief v1.0 is signed — a signed version is history, and history leaves with its project or not at all.',
      hint: 'Delete the whole project instead, if that is really what is meant.',
    });
    expect(snapshot()).toEqual(before);
    await expect(deleteBriefDraft(client, 'gone')).rejects.toMatchObject({ message: 'PURGE_NOT_FOUND: no brief with id gone.' });
  });

  it('names an orphaned draft after an unknown project', async () => {
    const s = demoState();
    s.briefs.push({ ...draftOf(s.briefs[0]!), project_id: 'vanished' });
    expect(await deleteBriefDraft(client, 'draft-1')).toMatchObject({ slug: 'unknown-project/v1.1', name: 'Unknown project — brief v1.1' });
  });
});

describe('the client deletion preview', () => {
  it('counts what goes, paid payments as a subset, and the projects that are only unlinked', async () => {
    const s = demoState();
    const preview = await clientDeletionPreview(client, ID.clientRetainer);
    const payments = s.payments.filter((p) => p.client_id === ID.clientRetainer);
    expect(preview.counts).toEqual({
      interactions: s.clientInteractions.filter((i) => i.client_id === ID.clientRetainer).length,
      files: 0,
      payments: payments.length,
      paid_payments: payments.filter((p) => p.status === 'paid').length,
      change_orders: s.changeOrders.filter((c) => c.client_id === ID.clientRetainer).length,
      projects_unlinked: 1,
    });
    expect(preview.total).toBe(preview.counts.interactions + preview.counts.payments + preview.counts.change_orders);
    expect(await clientDeletionPreview(client, 'nope')).toMatchObject({ client: null, total: 0, counts: { payments: 0 } });
  });
});
