// The demo read surface: every reader filters and orders exactly as the live
// reader does, so a screen designed against the demo shows the live order.
// Readers hand out new arrays; the row objects in them are the stored ones.
import { byVersionNewestFirst } from '@/lib/brief/version';
import { AUDIT_PAGE_SIZE } from '@/lib/supabase/rows';
import type {
  AuditLogQuery,
  DataSurface,
  PartnerProjectStatsRow,
  PaymentFilter,
  PlimAuditLogRow,
  ProjectRow,
} from '@/lib/supabase';
import { DEMO_PARTNER_PROFILE_ID } from './ids';
import { demoState } from './state';

type Key<T> = (row: T) => string | number | null | undefined;
type Order<T> = { readonly key: Key<T>; readonly desc?: boolean };

/**
 * Sorts by several keys, most significant first. Text compares locale-aware;
 * an absent value sorts after every real one in either direction (the backend's
 * explicit "nulls last").
 */
function sorted<T>(rows: readonly T[], orders: readonly Order<T>[]): T[] {
  return [...rows].sort((a, b) => {
    for (const { key, desc } of orders) {
      const x = key(a);
      const y = key(b);
      const xMissing = x === null || x === undefined;
      const yMissing = y === null || y === undefined;
      if (xMissing || yMissing) {
        if (xMissing && yMissing) continue;
        return xMissing ? 1 : -1;
      }
      const cmp = typeof x === 'number' && typeof y === 'number' ? x - y : String(x).localeCompare(String(y));
      if (cmp !== 0) return desc ? -cmp : cmp;
    }
    return 0;
  });
}

/** Hands a value over on a later microtask: demo answers are never synchronous. */
function later<T>(value: T): Promise<T> {
  return Promise.resolve().then(() => value);
}

/**
 * A per-project reader over one table, answering every read asked in the
 * same turn out of one pass over the rows: the board asks for each project's
 * history at once, and a filter of the whole table per project cost ten
 * thousand projects a hundred million comparisons. The grouping lives for
 * one turn only, so whatever a write changed is seen by the next read.
 */
function perProject<T extends { readonly project_id: string }>(rows: () => readonly T[], order: readonly Order<T>[]) {
  let waiting: Map<string, ((rows: T[]) => void)[]> | null = null;
  const answer = () => {
    const asked = waiting!;
    waiting = null;
    const groups = new Map<string, T[]>();
    for (const row of rows()) {
      if (!asked.has(row.project_id)) continue;
      const group = groups.get(row.project_id);
      if (group) group.push(row);
      else groups.set(row.project_id, [row]);
    }
    for (const [projectId, resolvers] of asked) {
      const answerRows = sorted(groups.get(projectId) ?? [], order);
      for (const resolve of resolvers) resolve([...answerRows]);
    }
  };
  return (projectId: string): Promise<T[]> =>
    new Promise((resolve) => {
      if (waiting === null) {
        waiting = new Map();
        queueMicrotask(answer);
      }
      const resolvers = waiting.get(projectId);
      if (resolvers) resolvers.push(resolve);
      else waiting.set(projectId, [resolve]);
    });
}

const boardOrder: Order<{ stage: number; deadline: string | null }>[] = [
  { key: (row) => row.stage },
  { key: (row) => row.deadline },
];

/**
 * Whose portal a partner session reads: the signed-in partner, or, for a
 * staff member acting as partner, the seeded partner. Null for any other role.
 */
export function demoPartnerTenant(): string | null {
  const state = demoState();
  if (state.actingRole !== 'partner' || state.signedInId === null) return null;
  const me = state.profiles.find((profile) => profile.id === state.signedInId);
  if (!me) return null;
  return me.role === 'partner' ? me.id : DEMO_PARTNER_PROFILE_ID;
}

/** The partner view mirrors its definer function: only the tenant's projects, thirteen columns. */
function partnerProjects(): PartnerProjectStatsRow[] {
  const state = demoState();
  const tenant = demoPartnerTenant();
  if (tenant === null) return [];
  return state.projects
    .filter((project) => project.partner_id === tenant)
    .map(
      (project: ProjectRow): PartnerProjectStatsRow => ({
        id: project.id,
        name: project.name,
        client_name: project.client_name,
        stage: project.stage,
        status: project.status,
        deadline: project.deadline,
        created_at: project.created_at,
        updated_at: project.updated_at,
        client_setup_price: project.client_setup_price ?? null,
        currency: project.currency ?? null,
        partner_commission_rate: project.partner_commission_rate ?? null,
        partner_commission_amount: project.partner_commission_amount ?? null,
        partner_id: project.partner_id ?? null,
      }),
    );
}

/** One audit page: newest first, ties by id, strictly before the cursor as a (at, id) pair. */
export function auditPage(rows: readonly PlimAuditLogRow[], query: AuditLogQuery = {}): PlimAuditLogRow[] {
  const { table, action, actorId, before } = query;
  const limit = query.limit ?? AUDIT_PAGE_SIZE;
  const ordered = [...rows].sort((a, b) => (a.at === b.at ? (a.id < b.id ? 1 : a.id > b.id ? -1 : 0) : a.at < b.at ? 1 : -1));
  return ordered
    .filter(
      (row) =>
        (table === undefined || row.table_name === table) &&
        (action === undefined || row.action === action) &&
        (actorId === undefined || row.actor_id === actorId) &&
        (before === undefined || row.at < before.at || (row.at === before.at && row.id < before.id)),
    )
    .slice(0, Math.max(0, limit));
}

function narrow<T extends { client_id: string; project_id: string | null }>(rows: readonly T[], filter?: PaymentFilter): T[] {
  return rows.filter(
    (row) =>
      (filter?.clientId === undefined || row.client_id === filter.clientId) &&
      (filter?.projectId === undefined || row.project_id === filter.projectId),
  );
}

export function createDemoDataSurface(): DataSurface {
  const s = demoState;
  const listTransitions = perProject(() => s().transitions, [{ key: (r) => r.created_at, desc: true }]);
  return {
    listProfiles: () => later(sorted(s().profiles, [{ key: (r) => r.display_name }])),
    listProjects: () => later(sorted(s().projects, boardOrder)),
    getProject: (id) => later(s().projects.find((r) => r.id === id) ?? null),
    listTransitions,
    listBriefs: (projectId) => later(s().briefs.filter((r) => r.project_id === projectId).sort(byVersionNewestFirst)),
    getBrief: (id) => later(s().briefs.find((r) => r.id === id) ?? null),
    listBriefAssets: (briefId) =>
      later(sorted(s().briefAssets.filter((r) => r.brief_id === briefId), [{ key: (r) => r.created_at }])),
    listBriefAmendments: (projectId) =>
      later(sorted(s().briefAmendments.filter((r) => r.project_id === projectId), [{ key: (r) => r.created_at, desc: true }])),
    listSpecRegistry: () => later(sorted(s().specRegistry, [{ key: (r) => r.registered_at, desc: true }])),
    listInternalTests: (projectId) =>
      later(sorted(s().internalTests.filter((r) => r.project_id === projectId), [{ key: (r) => r.run_number, desc: true }])),
    listQaReports: (projectId) =>
      later(sorted(s().qaReports.filter((r) => r.project_id === projectId), [{ key: (r) => r.run_number, desc: true }])),
    listReleaseHandoffs: (projectId) =>
      later(sorted(s().releaseHandoffs.filter((r) => r.project_id === projectId), [{ key: (r) => r.version, desc: true }])),
    listPartnerProjects: () => later(sorted(partnerProjects(), boardOrder)),
    listSessionMetrics: (projectId) =>
      later(
        sorted(
          s().sessionMetrics.filter((r) => projectId === undefined || r.project_id === projectId),
          [{ key: (r) => r.window_start, desc: true }],
        ),
      ),
    listAllTransitions: () => later(sorted(s().transitions, [{ key: (r) => r.created_at, desc: true }])),
    listAllQaReports: () => later(sorted(s().qaReports, [{ key: (r) => r.imported_at, desc: true }])),
    listAllBriefs: () => later(sorted(s().briefs, [{ key: (r) => r.created_at, desc: true }])),
    listClients: () =>
      later(sorted(s().clients, [{ key: (r) => r.updated_at, desc: true }, { key: (r) => r.business_name }])),
    getClient: (id) => later(s().clients.find((r) => r.id === id) ?? null),
    listPayments: (filter) =>
      later(
        sorted(narrow(s().payments, filter), [
          { key: (r) => r.period_month, desc: true },
          { key: (r) => r.created_at, desc: true },
        ]),
      ),
    listChangeOrders: (filter) =>
      later(sorted(narrow(s().changeOrders, filter), [{ key: (r) => r.created_at, desc: true }])),
    listClientInteractions: (clientId) =>
      later(
        sorted(
          s().clientInteractions.filter((r) => clientId === undefined || r.client_id === clientId),
          [{ key: (r) => r.occurred_at, desc: true }],
        ),
      ),
    listClientFiles: (clientId) =>
      later(sorted(s().clientFiles.filter((r) => r.client_id === clientId), [{ key: (r) => r.created_at, desc: true }])),
    listCosts: () => later(sorted(s().costs, [{ key: (r) => r.category }, { key: (r) => r.name }])),
    listExchangeRates: () => later(sorted(s().exchangeRates, [{ key: (r) => r.currency }])),
    listDocCategories: () => later(sorted(s().docCategories, [{ key: (r) => r.sort_order }, { key: (r) => r.label }])),
    listDocs: () =>
      later(sorted(s().docs, [{ key: (r) => r.category }, { key: (r) => r.sort_order }, { key: (r) => r.title }])),
    getDoc: (slug) => later(s().docs.find((r) => r.slug === slug) ?? null),
    listPricingTiers: () => later(sorted(s().pricingTiers, [{ key: (r) => r.sort_order }, { key: (r) => r.name }])),
    listPricingAddOns: () => later(sorted(s().pricingAddOns, [{ key: (r) => r.band }, { key: (r) => r.sort_order }])),
    listPricingTerms: () => later(sorted(s().pricingTerms, [{ key: (r) => r.sort_order }])),
    listTechStackCategories: () =>
      later(sorted(s().techStackCategories, [{ key: (r) => r.sort_order }, { key: (r) => r.name }])),
    listAuditLog: (query) => later(auditPage(s().auditLog, query ?? {})),
  };
}
