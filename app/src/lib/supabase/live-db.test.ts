// @vitest-environment jsdom
// (Node's own fetch carries the live client's requests to the stand-in backend: the lighter page replaces it with one of its own.)
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createLiveClient } from './live-client';
import { ReadFailure } from './live-db';
import type { DataSurface } from './types';
import { memoryStorage, quietenClientWarnings, startFakeBackend, type FakeBackend } from './testing/fakeBackend';

let backend: FakeBackend;
let db: DataSurface;

beforeEach(async () => {
  quietenClientWarnings();
  backend = await startFakeBackend();
  db = createLiveClient({ mode: 'live', url: backend.url, anonKey: 'anon-key', projectRef: null }, { storage: memoryStorage() }).db;
});

afterEach(async () => {
  await backend.close();
});

const P = '11111111-1111-4111-8111-111111111111';
const C = '22222222-2222-4222-8222-222222222222';

/** reader call -> table and the query string it must send (besides select=*). */
const READS: readonly [string, (db: DataSurface) => Promise<unknown>, string, Record<string, string>][] = [
  ['listProfiles', (d) => d.listProfiles(), 'profiles', { order: 'display_name.asc' }],
  ['listProjects', (d) => d.listProjects(), 'projects', { order: 'stage.asc,deadline.asc.nullslast' }],
  ['getProject', (d) => d.getProject(P), 'projects', { id: `eq.${P}` }],
  ['listTransitions', (d) => d.listTransitions(P), 'stage_transitions', { project_id: `eq.${P}`, order: 'created_at.desc' }],
  ['listBriefs', (d) => d.listBriefs(P), 'briefs', { project_id: `eq.${P}`, order: 'version.desc' }],
  ['getBrief', (d) => d.getBrief(P), 'briefs', { id: `eq.${P}` }],
  ['listBriefAssets', (d) => d.listBriefAssets(P), 'brief_assets', { brief_id: `eq.${P}`, order: 'created_at.asc' }],
  ['listBriefAmendments', (d) => d.listBriefAmendments(P), 'brief_amendments', { project_id: `eq.${P}`, order: 'created_at.desc' }],
  ['listSpecRegistry', (d) => d.listSpecRegistry(), 'spec_registry', { order: 'registered_at.desc' }],
  ['listInternalTests', (d) => d.listInternalTests(P), 'internal_tests', { project_id: `eq.${P}`, order: 'run_number.desc' }],
  ['listQaReports', (d) => d.listQaReports(P), 'qa_reports', { project_id: `eq.${P}`, order: 'run_number.desc' }],
  ['listReleaseHandoffs', (d) => d.listReleaseHandoffs(P), 'release_handoffs', { project_id: `eq.${P}`, order: 'version.desc' }],
  ['listPartnerProjects', (d) => d.listPartnerProjects(), 'partner_project_stats', { order: 'stage.asc,deadline.asc.nullslast' }],
  ['listSessionMetrics()', (d) => d.listSessionMetrics(), 'project_session_metrics', { order: 'window_start.desc' }],
  ['listSessionMetrics(p)', (d) => d.listSessionMetrics(P), 'project_session_metrics', { project_id: `eq.${P}`, order: 'window_start.desc' }],
  ['listAllTransitions', (d) => d.listAllTransitions(), 'stage_transitions', { order: 'created_at.desc' }],
  ['listAllQaReports', (d) => d.listAllQaReports(), 'qa_reports', { order: 'imported_at.desc' }],
  ['listAllBriefs', (d) => d.listAllBriefs(), 'briefs', { order: 'created_at.desc' }],
  ['listClients', (d) => d.listClients(), 'clients', { order: 'updated_at.desc,business_name.asc' }],
  ['getClient', (d) => d.getClient(C), 'clients', { id: `eq.${C}` }],
  ['listPayments()', (d) => d.listPayments(), 'payments', { order: 'period_month.desc.nullslast,created_at.desc' }],
  ['listPayments({})', (d) => d.listPayments({}), 'payments', { order: 'period_month.desc.nullslast,created_at.desc' }],
  [
    'listPayments(both)',
    (d) => d.listPayments({ clientId: C, projectId: P }),
    'payments',
    { client_id: `eq.${C}`, project_id: `eq.${P}`, order: 'period_month.desc.nullslast,created_at.desc' },
  ],
  ['listChangeOrders(project)', (d) => d.listChangeOrders({ projectId: P }), 'change_orders', { project_id: `eq.${P}`, order: 'created_at.desc' }],
  ['listClientInteractions()', (d) => d.listClientInteractions(), 'client_interactions', { order: 'occurred_at.desc' }],
  ['listClientInteractions(c)', (d) => d.listClientInteractions(C), 'client_interactions', { client_id: `eq.${C}`, order: 'occurred_at.desc' }],
  ['listClientFiles', (d) => d.listClientFiles(C), 'client_files', { client_id: `eq.${C}`, order: 'created_at.desc' }],
  ['listCosts', (d) => d.listCosts(), 'costs', { order: 'category.asc.nullslast,name.asc' }],
  ['listExchangeRates', (d) => d.listExchangeRates(), 'exchange_rates', { order: 'currency.asc' }],
  ['listDocCategories', (d) => d.listDocCategories(), 'doc_categories', { order: 'sort_order.asc,label.asc' }],
  ['listDocs', (d) => d.listDocs(), 'docs', { order: 'category.asc,sort_order.asc,title.asc' }],
  ['getDoc', (d) => d.getDoc('onboarding'), 'docs', { slug: 'eq.onboarding' }],
  ['listPricingTiers', (d) => d.listPricingTiers(), 'pricing_tiers', { order: 'sort_order.asc,name.asc' }],
  ['listPricingAddOns', (d) => d.listPricingAddOns(), 'pricing_add_ons', { order: 'band.asc,sort_order.asc' }],
  ['listPricingTerms', (d) => d.listPricingTerms(), 'pricing_terms', { order: 'sort_order.asc' }],
  ['listTechStackCategories', (d) => d.listTechStackCategories(), 'tech_stack_categories', { order: 'sort_order.asc,name.asc' }],
  ['listAuditLog()', (d) => d.listAuditLog(), 'plim_audit_log', { order: 'at.desc,id.desc', limit: '50' }],
  [
    'listAuditLog(filters)',
    (d) => d.listAuditLog({ table: 'clients', action: 'delete', actorId: C, limit: 10 }),
    'plim_audit_log',
    { table_name: 'eq.clients', action: 'eq.delete', actor_id: `eq.${C}`, order: 'at.desc,id.desc', limit: '10' },
  ],
  [
    'listAuditLog(before)',
    (d) => d.listAuditLog({ before: { at: '2026-08-16T11:00:00.123456+00:00', id: P } }),
    'plim_audit_log',
    {
      or: `(at.lt."2026-08-16T11:00:00.123456+00:00",and(at.eq."2026-08-16T11:00:00.123456+00:00",id.lt."${P}"))`,
      order: 'at.desc,id.desc',
      limit: '50',
    },
  ],
];

describe('live read surface', () => {
  it.each(READS)('%s sends its filters and orders', async (_name, read, table, expected) => {
    await read(db);
    expect(backend.requests).toHaveLength(1);
    const [request] = backend.requests;
    expect(request!.method).toBe('GET');
    expect(request!.path).toBe(`/rest/v1/${table}`);
    expect(Object.fromEntries(request!.query)).toEqual({ select: '*', ...expected });
  });

  it('asks for zero or one row on single reads and answers null when there is none', async () => {
    backend.tables.projects = [{ id: C, slug: 'other' }];
    expect(await db.getProject(P)).toBeNull();
    expect(await db.getProject(C)).toEqual({ id: C, slug: 'other' });
  });

  it('lists brief versions newest first by number, not in the backend text order', async () => {
    // "version.desc" on text puts 1.9 above 1.10.
    backend.tables.briefs = ['1.9', '1.2', '1.10'].map((version) => ({ id: version, project_id: P, version }));
    expect((await db.listBriefs(P)).map((row) => row.version)).toEqual(['1.10', '1.9', '1.2']);
  });

  it('hands rows out as the backend sent them, and an empty list when it sent none', async () => {
    backend.tables.docs = [{ id: 'a', is_archived: true }, { id: 'b', is_archived: false }];
    expect(await db.listDocs()).toEqual([{ id: 'a', is_archived: true }, { id: 'b', is_archived: false }]);
    expect(await db.listClients()).toEqual([]);
  });

  it.each([
    ['a list read', (d: DataSurface) => d.listClients()],
    ['a single read', (d: DataSurface) => d.getClient(C)],
  ])('%s rejects with the backend message', async (_name, read) => {
    backend.on('GET', '/rest/v1/clients', () => ({
      status: 400,
      body: { code: '42703', message: 'column clients.nope does not exist', details: null, hint: null },
    }));
    const failure = await read(db).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ReadFailure);
    expect((failure as ReadFailure).message).toBe('column clients.nope does not exist');
    expect((failure as ReadFailure).code).toBe('42703');
  });

  it.each([
    { at: '2026-08-16T11:00:00Z),id.gt.(0', id: P },
    { at: '2026-08-16T11:00:00Z', id: `${P}",id.gt."0` },
    { at: 'yesterday', id: P },
    { at: '2026-08-16T11:00:00Z', id: 'not-a-uuid' },
  ])('refuses a malformed audit cursor %o before sending anything', async (before) => {
    await expect(db.listAuditLog({ before })).rejects.toBeInstanceOf(ReadFailure);
    expect(backend.requests).toEqual([]);
  });
});
