// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { EMPTY_BRIEF_DATA, parseBriefData, type BriefData } from '@/lib/brief';
import { DEMO_IDS as ID, createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import type { AppRoleName, BriefRow, TolvaranClient } from '@/lib/supabase';
import { caughtRefusal } from '@/test/refusal';
import { createAmendment, createDraft, getBriefVersions, registerSpec, saveDraft, signBrief } from './briefs';

const client = createDemoClient();
const EMPTY_PROJECT = 'empty-project';

function actAs(role: AppRoleName) {
  client.demo.setActingRole(role);
}

const signedOf = (projectId: string) => demoState().briefs.find((b) => b.project_id === projectId && b.status === 'signed') as BriefRow;

beforeEach(() => {
  resetDemoStore();
  const s = demoState();
  s.projects.push({ ...s.projects[0], id: EMPTY_PROJECT, slug: 'empty', name: 'Empty project', status: 'active' });
});

describe('getBriefVersions', () => {
  it('orders versions by number, newest first, never by text', async () => {
    const rows = ['1.9', '1.10', '1.0', '2.0'].map((version) => ({ id: version, version }) as BriefRow);
    const listBriefs = vi.fn(async () => rows);
    const stub = { db: { listBriefs } } as unknown as TolvaranClient;
    expect((await getBriefVersions(stub, 'p1')).map((b) => b.version)).toEqual(['2.0', '1.10', '1.9', '1.0']);
    expect(listBriefs).toHaveBeenCalledWith('p1');
  });
});

describe('createDraft', () => {
  it('starts at 1.0, then refuses a second draft and a signed project', async () => {
    const draft = await createDraft(client, { projectId: EMPTY_PROJECT });
    expect(draft).toMatchObject({ version: '1.0', status: 'draft', supersedes_id: null, lint_verdict: 'FAIL', created_by: ID.ownerProfile });
    expect(draft.created_at).toBe(draft.updated_at);
    expect(parseBriefData(draft.data)).toMatchObject({ specVersion: draft.spec_version, specSha: draft.spec_sha });
    expect(await caughtRefusal(createDraft(client, { projectId: EMPTY_PROJECT }))).toEqual({
      code: 'DRAFT_EXISTS',
      message: 'This project already has a draft brief (v1.0). One draft per project — briefs_one_draft_idx.',
      hint: 'Open the existing draft, or sign it before starting another version.',
    });
    expect(await caughtRefusal(createDraft(client, { projectId: ID.projectPlanning }))).toMatchObject({
      code: 'AMENDMENT_REQUIRED',
      message: "This project's brief is signed at v1.0. A signed brief changes only through an amendment.",
    });
  });

  it('gives a project whose every row is amended the next minor', async () => {
    const s = demoState();
    const signed = signedOf(ID.projectPlanning);
    s.briefs = s.briefs.map((b) => (b.id === signed.id ? { ...b, status: 'amended', version: '1.9' } : b));
    expect((await createDraft(client, { projectId: ID.projectPlanning })).version).toBe('1.10');
  });

  it('refuses a role outside the policy before reading anything', async () => {
    actAs('qa');
    expect(await caughtRefusal(createDraft(client, { projectId: EMPTY_PROJECT }))).toMatchObject({ code: 'ROLE' });
  });
});

describe('saveDraft', () => {
  it('writes with the seen updated_at, refuses a stale one and leaves the row, overwrites without one', async () => {
    const draft = await createDraft(client, { projectId: EMPTY_PROJECT });
    const data: BriefData = { ...EMPTY_BRIEF_DATA, values: { 'client.approver': 'Dana' } };
    const saved = await saveDraft(client, draft.id, data, { expectedUpdatedAt: draft.updated_at });
    expect(saved.updated_at > draft.updated_at).toBe(true);
    expect(parseBriefData(saved.data).values['client.approver']).toBe('Dana');

    const stale = await caughtRefusal(saveDraft(client, draft.id, EMPTY_BRIEF_DATA, { expectedUpdatedAt: draft.updated_at }));
    expect(stale).toEqual({
      code: 'STALE_WRITE',
      message: 'Someone else saved this brief while you were typing, so your write was not applied.',
      hint: `Reload the draft (last saved ${saved.updated_at}) and re-apply your change.`,
    });
    expect(demoState().briefs.find((b) => b.id === draft.id)).toBe(saved);

    const forced = await saveDraft(client, draft.id, EMPTY_BRIEF_DATA);
    expect(parseBriefData(forced.data).values).toEqual({});
  });

  it('refuses a signed row and a corrupt payload', async () => {
    expect(await caughtRefusal(saveDraft(client, ID.briefPlanning, EMPTY_BRIEF_DATA))).toMatchObject({
      code: 'NOT_A_DRAFT',
      message: 'Brief v1.0 is signed; a signed brief is never edited in place (docs/12 §13).',
    });
    const draft = await createDraft(client, { projectId: EMPTY_PROJECT });
    await expect(saveDraft(client, draft.id, { values: 7 })).rejects.toThrow();
  });
});

describe('signBrief and createAmendment', () => {
  it('refuses blank initials and another signer before reading the row, and an incomplete brief by its rules', async () => {
    expect(await caughtRefusal(signBrief(client, 'missing', { signedBy: ID.ownerProfile, cmName: 'Maya', initials: ' ' }))).toMatchObject({
      code: 'LINT_FAILED',
    });
    expect(await caughtRefusal(signBrief(client, 'missing', { signedBy: ID.cmProfile, cmName: 'Maya', initials: 'MO' }))).toMatchObject({
      code: 'SIGNER_MISMATCH',
    });
    const draft = await createDraft(client, { projectId: EMPTY_PROJECT });
    const partial = { ...parseBriefData(signedOf(ID.projectPlanning).data), signOff: null };
    const values = { ...partial.values, 'client.approver': '' };
    await saveDraft(client, draft.id, { ...partial, values });
    const refused = await caughtRefusal(signBrief(client, draft.id, { signedBy: ID.ownerProfile, cmName: 'Maya', initials: 'MO' }));
    expect(refused.code).toBe('LINT_FAILED');
    expect(refused.message).toMatch(/^Refusing to sign\. The brief FAILs the lint with \d+ findings? \(R1[^)]*\)\. Fix them; never sign around them\.$/);
    expect(refused.message).not.toContain('R8');
  });

  it('amends v1.0 to v1.1, signs it, and leaves v1.0 amended', async () => {
    actAs('cm');
    const before = signedOf(ID.projectPlanning);
    const { brief, amendment } = await createAmendment(client, ID.projectPlanning, {
      changes: [{ field_id: 'client.approver', section: 1, old: 'Same as above', new: 'Dana, co-owner' }],
      reason: ' The client named a second approver. ',
      impact: 'none',
      cmInitials: ' el ',
      date: '2026-09-01',
    });
    expect(brief).toMatchObject({ version: '1.1', status: 'draft', supersedes_id: before.id });
    expect(amendment).toMatchObject({ brief_id: brief.id, from_version: '1.0', to_version: '1.1', bump: 'minor', reason: 'The client named a second approver.', cm_initials: 'el' });
    const payload = parseBriefData(brief.data);
    expect(payload.signOff).toBeNull();
    expect(payload.amendments.at(-1)).toMatchObject({ to_version: '1.1', date: '2026-09-01' });
    // Both exist until the new version is signed.
    expect((await getBriefVersions(client, ID.projectPlanning)).map((b) => [b.version, b.status])).toEqual([
      ['1.1', 'draft'],
      ['1.0', 'signed'],
    ]);

    const signed = await signBrief(client, brief.id, { signedBy: ID.ownerProfile, cmName: 'Eli Sharon', initials: ' ES ', date: '2026-09-02' });
    expect(signed).toMatchObject({ status: 'signed', cm_initials: 'ES', lint_verdict: 'PASS', lint_findings: [], signed_by: ID.ownerProfile });
    expect(signed.signed_at).toBe(signed.updated_at);
    expect(parseBriefData(signed.data).signOff).toMatchObject({ cm_name: 'Eli Sharon', date: '2026-09-02', brief_version: '1.1' });
    expect((await getBriefVersions(client, ID.projectPlanning)).map((b) => [b.version, b.status])).toEqual([
      ['1.1', 'signed'],
      ['1.0', 'amended'],
    ]);
  });

  it('bumps by shape fields unless told, and refuses in order', async () => {
    const payments = [{ field_id: 'scope.payments', section: 4, old: 'No', new: 'Yes' }];
    const base = { changes: payments, reason: 'Shop added.', impact: 'Re-quoted.', cmInitials: 'MO' };
    expect(await caughtRefusal(createAmendment(client, ID.projectPlanning, { ...base, changes: [] }))).toMatchObject({ code: 'AMENDMENT_EMPTY' });
    expect(await caughtRefusal(createAmendment(client, ID.projectPlanning, { ...base, reason: '   ' }))).toEqual({
      code: 'ASSET_SHAPE',
      message: 'An amendment needs its reason. docs/12 §13: "none" is TYPED, never left empty.',
      hint: null,
    });
    expect(await caughtRefusal(createAmendment(client, EMPTY_PROJECT, base))).toMatchObject({ code: 'NO_SIGNED_BRIEF' });
    expect((await createAmendment(client, ID.projectPlanning, base)).brief.version).toBe('2.0');
    expect(await caughtRefusal(createAmendment(client, ID.projectPlanning, base))).toMatchObject({
      code: 'DRAFT_EXISTS',
      message: 'v2.0 is already an open draft on this project — one draft at a time.',
    });
    expect((await createAmendment(client, ID.projectReview, { ...base, kind: 'minor' })).brief.version).toBe('1.1');
  });
});

// Every refusal names a version as the screens print it; one stored with
// leading zeros reads as its number there too, as a plain one does.
describe('the version a refusal names', () => {
  const storeAs = (id: string, version: string) => {
    const s = demoState();
    s.briefs = s.briefs.map((b) => (b.id === id ? { ...b, version } : b));
  };
  const refusals: [string, () => Promise<unknown>, string][] = [
    ['a second draft', () => createDraft(client, { projectId: EMPTY_PROJECT }), 'This project already has a draft brief (v{v}). One draft per project — briefs_one_draft_idx.'],
    ['a draft on a signed project', () => createDraft(client, { projectId: ID.projectPlanning }), "This project's brief is signed at v{v}. A signed brief changes only through an amendment."],
    ['a save of a signed row', () => saveDraft(client, ID.briefPlanning, EMPTY_BRIEF_DATA), 'Brief v{v} is signed; a signed brief is never edited in place (docs/12 §13).'],
    ['a signature on a signed row', () => signBrief(client, ID.briefPlanning, { signedBy: ID.ownerProfile, cmName: 'Maya', initials: 'MO' }), 'Brief v{v} is already signed.'],
  ];
  it.each(['1.0', '01.00', 'v01.00'])('stored as %s, is printed v1.0', async (stored) => {
    const draft = await createDraft(client, { projectId: EMPTY_PROJECT });
    storeAs(draft.id, stored);
    storeAs(ID.briefPlanning, stored);
    for (const [what, refuse, sentence] of refusals) expect((await caughtRefusal(refuse())).message, what).toBe(sentence.replace('{v}', '1.0'));
  });
});

describe('registerSpec', () => {
  it('answers the existing row for a registered digest and appends a new one', async () => {
    const existing = demoState().specRegistry[0];
    expect(await registerSpec(client)).toBe(existing);
    const added = await registerSpec(client, { specVersion: '15.0.0', specSha: 'f'.repeat(64) });
    expect(added).toMatchObject({ spec_version: '15.0.0', registered_by: ID.ownerProfile });
    actAs('cm');
    expect(await caughtRefusal(registerSpec(client, { specSha: 'e'.repeat(64) }))).toMatchObject({ code: 'ROLE' });
  });
});

// ---- Live call shapes ------------------------------------------------------------

interface Call {
  op: string;
  args: unknown[];
}

/** A raw client whose every request builder records its calls and answers from a queue. */
function stubbedLive(answers: { data: unknown; error: unknown }[], rows: { brief: BriefRow }) {
  const calls: Call[][] = [];
  const builder = (first: Call) => {
    const chain: Call[] = [first];
    calls.push(chain);
    const proxy: Record<string, unknown> = {};
    for (const op of ['insert', 'update', 'select', 'eq', 'single', 'maybeSingle', 'upsert', 'delete']) {
      proxy[op] = (...args: unknown[]) => {
        chain.push({ op, args });
        return proxy;
      };
    }
    proxy.then = (resolve: (v: unknown) => void) => resolve(answers.shift() ?? { data: null, error: null });
    return proxy;
  };
  const raw = {
    from: (table: string) => builder({ op: 'from', args: [table] }),
    rpc: (name: string, args: unknown) => builder({ op: 'rpc', args: [name, args] }),
  };
  const live = {
    mode: 'live',
    raw,
    auth: { getSession: async () => ({ userId: 'u1', email: 'u1@x', profile: { id: 'u1', role: 'cm', display_name: 'Maya' } }) },
    db: { getBrief: async () => rows.brief },
  } as unknown as TolvaranClient;
  return { live, calls };
}

describe('live call shapes', () => {
  it('saveDraft filters on id, draft status and the seen updated_at; no row back is STALE_WRITE', async () => {
    const draft = { ...signedOf(ID.projectPlanning), status: 'draft' as const, updated_at: '2026-08-01T00:00:00.000Z' };
    const { live, calls } = stubbedLive([{ data: null, error: null }], { brief: draft });
    expect(await caughtRefusal(saveDraft(live, draft.id, EMPTY_BRIEF_DATA, { expectedUpdatedAt: 'T0' }))).toMatchObject({ code: 'STALE_WRITE' });
    expect(calls[0].map((c) => c.op)).toEqual(['from', 'update', 'eq', 'eq', 'eq', 'select', 'maybeSingle']);
    expect(calls[0].slice(2, 5).map((c) => c.args)).toEqual([
      ['id', draft.id],
      ['status', 'draft'],
      ['updated_at', 'T0'],
    ]);
  });

  it('signBrief is an update filtered on draft status, then the sign procedure with its named arguments', async () => {
    const payload = { ...parseBriefData(signedOf(ID.projectPlanning).data), signOff: null };
    const draft = { ...signedOf(ID.projectPlanning), status: 'draft' as const, data: payload as never };
    const { live, calls } = stubbedLive(
      [
        { data: draft, error: null },
        { data: { ...draft, status: 'signed' }, error: null },
      ],
      { brief: draft },
    );
    const out = await signBrief(live, draft.id, { signedBy: 'u1', cmName: 'Maya Orr', initials: ' MO ' });
    expect(out.status).toBe('signed');
    expect(calls[0].map((c) => c.op)).toEqual(['from', 'update', 'eq', 'eq', 'select', 'maybeSingle']);
    expect(calls[0][1].args[0]).toMatchObject({ lint_verdict: 'PASS', lint_findings: [] });
    expect(calls[1][0].args).toEqual(['sign_brief', { p_brief_id: draft.id, p_signed_by_name: 'Maya Orr', p_initials: 'MO' }]);
  });
});
