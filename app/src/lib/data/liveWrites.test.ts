// @vitest-environment jsdom
// (Node's own fetch carries the live client's requests to the stand-in backend: the lighter page replaces it with one of its own.)
// Every live writer of the pipeline modules against the fake hosted backend:
// the one request each sends, and what comes back when the backend says no.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { parseGateError } from '@/lib/gates';
import { createLiveClient } from '@/lib/supabase/live-client';
import type { LiveTolvaranClient } from '@/lib/supabase';
import {
  memoryStorage,
  pgError,
  quietenClientWarnings,
  startFakeBackend,
  type FakeBackend,
  type RecordedRequest,
} from '@/lib/supabase/testing/fakeBackend';
import { describePurgeFailure } from '@/lib/purge';
import { profileRow } from '@/test/fakeClient';
import { listAgreementAttestations, listAgreements, listContracts, readAgreementDocument, readAgreementDocumentBytes } from './agreements';
import { deleteBriefDraft, deleteProject } from './deletion';
import { parseTriggerRefusal } from './errors';
import { updateClientRecord } from './clients';
import { BackendError } from './internal';
import { setCommercialTerms } from './partner';
import { setProfileActive, setProfileRole } from './profiles';
import {
  advanceStage,
  createProject,
  linkProjectToClient,
  recordLaunch,
  recordPermissionAsks,
  recordPlanApproval,
  recordV1Verified,
} from './stage';

const ME = { id: '0b6f7c7e-6d55-4a36-9a43-2d1f1a9f0001', email: 'maya@studio.test', password: 'pw' };
const P = '11111111-1111-4111-8111-111111111111';
const DEV = '33333333-3333-4333-8333-333333333333';
const C = '22222222-2222-4222-8222-222222222222';
const ISO = expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

const me = profileRow(ME.id, 'owner', { email: ME.email, display_name: 'Maya' });

let backend: FakeBackend;
let client: LiveTolvaranClient;

beforeEach(async () => {
  quietenClientWarnings();
  backend = await startFakeBackend({
    accounts: [ME],
    tables: {
      profiles: [me, { ...me, id: DEV, email: 'dev@studio.test', display_name: 'Dana', role: 'dev' }],
      projects: [{ id: P, slug: 'shop', name: 'Shop', stage: 2, currency: 'ILS', partner_commission_rate: 10 }],
    },
  });
  client = createLiveClient({ mode: 'live', url: backend.url, anonKey: 'anon-key', projectRef: null }, { storage: memoryStorage() });
  await client.auth.signIn(ME.email, ME.password);
  backend.requests.length = 0;
});

afterEach(async () => {
  await backend.close();
});

// The writes only: the session and directory reads around them are not the write.
const writes = (): RecordedRequest[] => backend.requests.filter((r) => r.method !== 'GET');

interface WriteCase {
  readonly name: string;
  readonly call: (c: LiveTolvaranClient) => Promise<unknown>;
  readonly method: 'POST' | 'PATCH';
  readonly path: string;
  readonly filter: Record<string, string>;
  readonly body: unknown;
}

const WRITES: readonly WriteCase[] = [
  {
    name: 'createProject',
    call: (c) => createProject(c, { name: ' Shop ', clientName: ' Client ', clientId: C, deadline: '2026-12-01', buildTier: 'frontend_only' }),
    method: 'POST',
    path: '/rest/v1/projects',
    filter: { select: '*' },
    body: {
      slug: 'shop-2',
      name: 'Shop',
      client_name: 'Client',
      client_id: C,
      stage: 1,
      status: 'active',
      build_tier: 'frontend_only',
      deadline: '2026-12-01',
      cm_id: null,
      dev_id: null,
      created_by: ME.id,
    },
  },
  {
    name: 'linkProjectToClient',
    call: (c) => linkProjectToClient(c, P, null),
    method: 'PATCH',
    path: '/rest/v1/projects',
    filter: { id: `eq.${P}`, select: '*' },
    body: { client_id: null },
  },
  {
    name: 'recordPlanApproval, whoever the caller names',
    call: (c) => recordPlanApproval(c, P, { planUrl: ' https://plan ', ...({ approvedBy: 'someone-else', at: '2020-01-01T00:00:00.000Z' } as object) }),
    method: 'PATCH',
    path: '/rest/v1/projects',
    filter: { id: `eq.${P}`, select: '*' },
    body: { plan_approved_at: ISO, plan_approved_by: ME.id, plan_url: 'https://plan' },
  },
  {
    name: 'recordPermissionAsks',
    call: (c) => recordPermissionAsks(c, P),
    method: 'PATCH',
    path: '/rest/v1/projects',
    filter: { id: `eq.${P}`, select: '*' },
    body: { permission_asks_surfaced_at: ISO },
  },
  {
    name: 'recordV1Verified, whoever the caller names',
    call: (c) => recordV1Verified(c, P, { note: ' Checked. ', ...({ verifiedBy: 'someone-else' } as object) }),
    method: 'PATCH',
    path: '/rest/v1/projects',
    filter: { id: `eq.${P}`, select: '*' },
    body: { v1_verified_at: ISO, v1_verified_by: ME.id, v1_verified_note: 'Checked.' },
  },
  {
    name: 'recordLaunch',
    call: (c) => recordLaunch(c, P),
    method: 'PATCH',
    path: '/rest/v1/projects',
    filter: { id: `eq.${P}`, select: '*' },
    body: { launched_at: ISO, launched_by: ME.id, status: 'launched' },
  },
  {
    name: 'setProfileActive',
    call: (c) => setProfileActive(c, DEV, false),
    method: 'PATCH',
    path: '/rest/v1/profiles',
    filter: { id: `eq.${DEV}`, select: '*' },
    body: { active: false },
  },
  {
    name: 'setProfileRole',
    call: (c) => setProfileRole(c, DEV, 'qa'),
    method: 'PATCH',
    path: '/rest/v1/profiles',
    filter: { id: `eq.${DEV}`, select: '*' },
    body: { role: 'qa' },
  },
  {
    name: 'setCommercialTerms, all six columns of the merged row',
    call: (c) => setCommercialTerms(c, P, { currency: ' eur ', clientSetupPrice: 5000 }),
    method: 'PATCH',
    path: '/rest/v1/projects',
    filter: { id: `eq.${P}`, select: '*' },
    body: {
      partner_id: null,
      client_setup_price: 5000,
      client_monthly_price: null,
      currency: 'EUR',
      partner_commission_rate: 10,
      partner_commission_amount: null,
    },
  },
];

describe('live writers send one request', () => {
  it.each(WRITES)('$name', async ({ call, method, path, filter, body }) => {
    await call(client);
    const sent = writes();
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ method, path });
    expect(Object.fromEntries(sent[0]!.query)).toEqual(filter);
    expect(sent[0]!.body).toEqual(body);
  });

  it('refuses a plan link that is not a web address without sending anything', async () => {
    await expect(recordPlanApproval(client, P, { planUrl: 'javascript:alert(document.title)' })).rejects.toMatchObject({ refusal: 'ASSET_SHAPE' });
    expect(writes()).toEqual([]);
  });

  it('hands back the row as the backend stored it', async () => {
    const row = await recordLaunch(client, P);
    expect(row).toMatchObject({ id: P, slug: 'shop', status: 'launched', launched_by: ME.id });
  });

  it('turns a refused row write into a BackendError with code, hint and details', async () => {
    backend.on('PATCH', '/rest/v1/projects', () =>
      pgError(403, '42501', 'GATE_DIRECT_STAGE_WRITE: stage changes only through advance_stage()', { hint: 'Use the move.', details: 'd' }),
    );
    await expect(recordPermissionAsks(client, P)).rejects.toMatchObject({
      name: 'BackendError',
      code: '42501',
      hint: 'Use the move.',
      details: 'd',
    });
  });
});

describe('live profile refusals', () => {
  it('reads a trigger wall the prediction did not see back through the same token', async () => {
    backend.tables.profiles = [...backend.tables.profiles!, { ...me, id: 'ghost-owner' }];
    backend.on('PATCH', '/rest/v1/profiles', () =>
      pgError(403, '42501', 'LAST_ACTIVE_OWNER: this workspace would be left with no active owner', { hint: 'Promote another profile first.' }),
    );
    const thrown = await setProfileActive(client, ME.id, false).catch((error: unknown) => error);
    expect(thrown).toBeInstanceOf(BackendError);
    expect(thrown).toMatchObject({ code: '42501', hint: 'Promote another profile first.' });
    expect(parseTriggerRefusal(thrown)).toBe('LAST_ACTIVE_OWNER');
  });
});

describe('the live stage move', () => {
  it.each([
    ['a note of spaces goes as null', '   ', null],
    ['a note is trimmed', '  found a defect ', 'found a defect'],
    ['no note goes as null', undefined, null],
  ])('calls advance_stage and nothing before it: %s', async (_n, note, sent) => {
    backend.rpc('advance_stage', (args) => ({ status: 200, body: { id: 't1', to_stage: args.p_to_stage } }));
    const transition = await advanceStage(client, P, 3, note);
    expect(transition).toEqual({ id: 't1', to_stage: 3 });
    expect(backend.requests.map((r) => `${r.method} ${r.path}`)).toEqual(['POST /rest/v1/rpc/advance_stage']);
    expect(backend.requests[0]!.body).toEqual({ p_project_id: P, p_to_stage: 3, p_note: sent });
  });

  it('rethrows the backend error object itself, read by the gate parser', async () => {
    backend.rpc('advance_stage', () =>
      pgError(400, 'P0001', 'GATE_PLAN_NOT_APPROVED: plan for shop is not approved', { hint: 'Record the approval.', details: 'x' }),
    );
    const answered = captureRpcError(client);
    const thrown = await advanceStage(client, P, 3).catch((error: unknown) => error);
    expect(thrown).toBe(answered());
    expect(thrown).toEqual({
      code: 'P0001',
      message: 'GATE_PLAN_NOT_APPROVED: plan for shop is not approved',
      hint: 'Record the approval.',
      details: 'x',
    });
    expect(parseGateError(thrown)).toMatchObject({ knownCode: 'GATE_PLAN_NOT_APPROVED', message: 'plan for shop is not approved' });
  });
});

// The error object the client library handed back for the last call of a procedure.
function captureRpcError(c: LiveTolvaranClient): () => unknown {
  const raw = c.raw;
  const original = raw.rpc.bind(raw);
  let answered: unknown;
  vi.spyOn(raw, 'rpc').mockImplementation(((...args: Parameters<typeof raw.rpc>) =>
    original(...args).then((response) => {
      answered = response.error;
      return response;
    })) as unknown as typeof raw.rpc);
  return () => answered;
}

describe('live deletion', () => {
  it('asks delete_project with the typed slug and nothing before it, answering the tombstone', async () => {
    backend.rpc('delete_project', (args) => ({ status: 200, body: { id: 'd1', kind: 'project', slug: args.p_confirm_slug } }));
    expect(await deleteProject(client, P, 'shop')).toEqual({ id: 'd1', kind: 'project', slug: 'shop' });
    expect(backend.requests.map((r) => `${r.method} ${r.path}`)).toEqual(['POST /rest/v1/rpc/delete_project']);
    expect(backend.requests[0]!.body).toEqual({ p_project_id: P, p_confirm_slug: 'shop' });
  });

  it('rethrows a refusal as the very object received, read by describePurgeFailure', async () => {
    backend.rpc('delete_project', () =>
      pgError(400, 'P0001', 'PURGE_SLUG_MISMATCH: this deletes shop, and the confirmation reads Shop — they have to match.', {
        hint: 'Type the project slug exactly.',
      }),
    );
    const answered = captureRpcError(client);
    const thrown = await deleteProject(client, P, 'Shop').catch((error: unknown) => error);
    expect(thrown).toBe(answered());
    expect(describePurgeFailure(thrown)).toEqual({
      code: 'PURGE_SLUG_MISMATCH',
      message: 'this deletes shop, and the confirmation reads Shop — they have to match.',
      hint: 'Type the project slug exactly.',
    });
  });

  it('asks delete_brief_draft and fails as a BackendError that keeps the refusal', async () => {
    backend.rpc('delete_brief_draft', () => pgError(400, 'P0001', 'PURGE_BRIEF_NOT_DRAFT: brief v1.0 is signed', { hint: 'Delete the project.' }));
    const thrown = await deleteBriefDraft(client, C).catch((error: unknown) => error);
    expect(backend.requests[0]!.body).toEqual({ p_brief_id: C });
    expect(thrown).toBeInstanceOf(BackendError);
    expect(describePurgeFailure(thrown)).toEqual({ code: 'PURGE_BRIEF_NOT_DRAFT', message: 'brief v1.0 is signed', hint: 'Delete the project.' });
  });

  it('shows a privilege wall as no refusal at all', async () => {
    backend.rpc('delete_project', () => pgError(403, '42501', 'permission denied for function delete_project'));
    const thrown = await deleteProject(client, P, 'shop').catch((error: unknown) => error);
    expect(describePurgeFailure(thrown)).toEqual({ code: null, message: 'permission denied for function delete_project', hint: null });
  });
});

describe('live agreement reads', () => {
  it('reads the project agreements newest version first, then their events and signatures together', async () => {
    backend.tables.agreements = [
      { id: 'a1', project_id: P, version: 1, status: 'void', subject_kind: 'client' },
      { id: 'a2', project_id: P, version: 2, status: 'signed', subject_kind: 'client' },
      { id: 'x', project_id: C, version: 1, status: 'signed', subject_kind: 'client' },
    ];
    backend.tables.agreement_events = [
      { id: 'e1', agreement_id: 'a2', kind: 'created', at: '2026-08-01T00:00:00Z' },
      { id: 'e2', agreement_id: 'x', kind: 'created', at: '2026-08-01T00:00:00Z' },
    ];
    backend.tables.agreement_signatures = [{ id: 's2', agreement_id: 'a2' }];
    const bundles = await listAgreements(client, P, 'client');
    const [list, events, signatures] = backend.requests.filter((r) => r.path.startsWith('/rest/v1/agreement'));
    expect(Object.fromEntries(list!.query)).toEqual({ select: '*', project_id: `eq.${P}`, subject_kind: 'eq.client', order: 'version.desc' });
    expect(Object.fromEntries(events!.query)).toMatchObject({ agreement_id: expect.stringMatching(/^in\.\(/), order: 'at.asc' });
    expect(signatures!.path).toBe('/rest/v1/agreement_signatures');
    expect(bundles.map((b) => [b.agreement.id, b.events.map((e) => e.id), b.signature?.id ?? null])).toEqual([
      ['a1', [], null],
      ['a2', ['e1'], 's2'],
    ]);
  });

  it('asks nothing more for a project without agreements', async () => {
    expect(await listAgreements(client, P)).toEqual([]);
    expect(backend.requests.filter((r) => r.path.startsWith('/rest/v1/agreement'))).toHaveLength(1);
  });

  it('reads contracts of one kind newest first, and a document without its bytes', async () => {
    backend.tables.agreements = [{ id: 'k', project_id: null, version: 1, status: 'draft', subject_kind: 'partner' }];
    backend.tables.agreement_documents = [{ agreement_id: 'k', filename: 'a.pdf', bytes: '\\x255044462d' }];
    expect((await listContracts(client, 'partner')).map((b) => b.agreement.id)).toEqual(['k']);
    const [list] = backend.requestsTo('/rest/v1/agreements');
    expect(Object.fromEntries(list!.query)).toEqual({ select: '*', subject_kind: 'eq.partner', order: 'created_at.desc' });
    await readAgreementDocument(client, 'k');
    const [documentRead] = backend.requestsTo('/rest/v1/agreement_documents');
    expect(documentRead!.query.get('select')).not.toContain('bytes');
    expect(await readAgreementDocumentBytes(client, 'k')).toEqual(new Uint8Array([0x25, 0x50, 0x44, 0x46, 0x2d]));
  });

  it('reads attestations newest first by creation, then id', async () => {
    await listAgreementAttestations(client, P);
    const [read] = backend.requestsTo('/rest/v1/agreement_attestations');
    expect(Object.fromEntries(read!.query)).toEqual({ select: '*', project_id: `eq.${P}`, order: 'created_at.desc,id.desc' });
  });
});

describe('a live edit beside a value stored over its limit', () => {
  it('reads the stored row only when a value is over, and saves when that value is unchanged', async () => {
    const notes = 'n'.repeat(6000);
    backend.tables.clients = [{ id: C, business_name: 'Kettle & Crumb', notes }];
    await updateClientRecord(client, C, { business_name: 'Kettle and Crumb' });
    expect(backend.requests.filter((r) => r.path === '/rest/v1/clients').map((r) => r.method)).toEqual(['PATCH']);
    backend.requests.length = 0;

    await updateClientRecord(client, C, { business_name: 'Kettle & Crumb Ltd', notes });
    expect(backend.requests.filter((r) => r.path === '/rest/v1/clients').map((r) => r.method)).toEqual(['GET', 'PATCH']);
    backend.requests.length = 0;

    await expect(updateClientRecord(client, C, { notes: `${notes}!` })).rejects.toMatchObject({
      refusal: 'TEXT_TOO_LONG',
      message: 'Notes: 6,001 characters; the limit is 5,000.',
    });
    expect(writes()).toEqual([]);
  });
});
