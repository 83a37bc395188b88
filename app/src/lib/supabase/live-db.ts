// The live read surface: one query per reader, every column, the equality
// filters given, then the orders the screens rely on.
import type { SupabaseClient } from '@supabase/supabase-js';
import { AUDIT_PAGE_SIZE, type AuditCursor, type AuditLogQuery, type PaymentFilter } from './rows';
import type { DataSurface } from './types';
import type { BriefRow } from './rows';
import { byVersionNewestFirst } from '@/lib/brief/version';

/** A failed read; its message is the backend's own. */
export class ReadFailure extends Error {
  override readonly name = 'ReadFailure';
  readonly code: string | undefined;

  constructor(message: string, code?: string) {
    super(message);
    this.code = code;
  }
}

interface Order {
  readonly column: string;
  readonly ascending: boolean;
  /** Ask the backend to put nulls last explicitly. */
  readonly nullsLast?: boolean;
}

const asc = (column: string, nullsLast = false): Order => ({ column, ascending: true, nullsLast });
const desc = (column: string, nullsLast = false): Order => ({ column, ascending: false, nullsLast });

type Filters = Readonly<Record<string, string | undefined>>;

// The builder's row types are those of an untyped schema; rows are handed out as they arrive.
type AnyQuery = ReturnType<ReturnType<SupabaseClient['from']>['select']>;

function applyFilters(query: AnyQuery, filters: Filters): AnyQuery {
  let next = query;
  for (const [column, value] of Object.entries(filters)) {
    if (value !== undefined) next = next.eq(column, value);
  }
  return next;
}

function applyOrders(query: AnyQuery, orders: readonly Order[]): AnyQuery {
  let next = query;
  for (const order of orders) {
    next = next.order(order.column, {
      ascending: order.ascending,
      ...(order.nullsLast ? { nullsFirst: false } : {}),
    });
  }
  return next;
}

async function rowsOf<Row>(query: PromiseLike<{ data: unknown; error: { message: string; code?: string } | null }>) {
  const { data, error } = await query;
  if (error) throw new ReadFailure(error.message, error.code);
  return (data ?? []) as readonly Row[];
}

async function rowOf<Row>(query: PromiseLike<{ data: unknown; error: { message: string; code?: string } | null }>) {
  const { data, error } = await query;
  if (error) throw new ReadFailure(error.message, error.code);
  return (data ?? null) as Row | null;
}

const ISO_TIMESTAMP = /^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}(:?\d{2})?)$/i;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/**
 * The keyset condition "(at, id) < (cursor.at, cursor.id)" in the backend's
 * filter grammar. Values are quoted because a timestamp's ":" and "+" are
 * syntax there; they are checked first so a malformed cursor cannot change
 * the query.
 */
export function auditKeysetFilter(cursor: AuditCursor): string {
  if (!ISO_TIMESTAMP.test(cursor.at) || !UUID.test(cursor.id)) {
    throw new ReadFailure('The audit log page cursor is not a timestamp and a row id. Reload the audit log from its first page.');
  }
  return `at.lt."${cursor.at}",and(at.eq."${cursor.at}",id.lt."${cursor.id}")`;
}

export function createLiveDataSurface(raw: SupabaseClient): DataSurface {
  const list = <Row>(table: string, orders: readonly Order[], filters: Filters = {}) =>
    rowsOf<Row>(applyOrders(applyFilters(raw.from(table).select('*'), filters), orders));
  const one = <Row>(table: string, column: string, value: string) =>
    rowOf<Row>(raw.from(table).select('*').eq(column, value).maybeSingle());
  const byPayment = (filter: PaymentFilter = {}): Filters => ({
    client_id: filter.clientId,
    project_id: filter.projectId,
  });

  return {
    listProfiles: () => list('profiles', [asc('display_name')]),
    listProjects: () => list('projects', [asc('stage'), asc('deadline', true)]),
    getProject: (projectId) => one('projects', 'id', projectId),
    listTransitions: (projectId) => list('stage_transitions', [desc('created_at')], { project_id: projectId }),
    // The backend orders versions as text ("1.9" above "1.10"); the list is
    // re-sorted by number so the newest version always comes first.
    listBriefs: (projectId) =>
      list<BriefRow>('briefs', [desc('version')], { project_id: projectId }).then((rows) =>
        [...rows].sort(byVersionNewestFirst),
      ),
    getBrief: (briefId) => one('briefs', 'id', briefId),
    listBriefAssets: (briefId) => list('brief_assets', [asc('created_at')], { brief_id: briefId }),
    listBriefAmendments: (projectId) => list('brief_amendments', [desc('created_at')], { project_id: projectId }),
    listSpecRegistry: () => list('spec_registry', [desc('registered_at')]),
    listInternalTests: (projectId) => list('internal_tests', [desc('run_number')], { project_id: projectId }),
    listQaReports: (projectId) => list('qa_reports', [desc('run_number')], { project_id: projectId }),
    listReleaseHandoffs: (projectId) => list('release_handoffs', [desc('version')], { project_id: projectId }),
    listPartnerProjects: () => list('partner_project_stats', [asc('stage'), asc('deadline', true)]),
    listSessionMetrics: (projectId) =>
      list('project_session_metrics', [desc('window_start')], { project_id: projectId }),
    listAllTransitions: () => list('stage_transitions', [desc('created_at')]),
    listAllQaReports: () => list('qa_reports', [desc('imported_at')]),
    listAllBriefs: () => list('briefs', [desc('created_at')]),
    listClients: () => list('clients', [desc('updated_at'), asc('business_name')]),
    getClient: (clientId) => one('clients', 'id', clientId),
    listPayments: (filter) => list('payments', [desc('period_month', true), desc('created_at')], byPayment(filter)),
    listChangeOrders: (filter) => list('change_orders', [desc('created_at')], byPayment(filter)),
    listClientInteractions: (clientId) => list('client_interactions', [desc('occurred_at')], { client_id: clientId }),
    listClientFiles: (clientId) => list('client_files', [desc('created_at')], { client_id: clientId }),
    listCosts: () => list('costs', [asc('category', true), asc('name')]),
    listExchangeRates: () => list('exchange_rates', [asc('currency')]),
    listDocCategories: () => list('doc_categories', [asc('sort_order'), asc('label')]),
    listDocs: () => list('docs', [asc('category'), asc('sort_order'), asc('title')]),
    getDoc: (slug) => one('docs', 'slug', slug),
    listPricingTiers: () => list('pricing_tiers', [asc('sort_order'), asc('name')]),
    listPricingAddOns: () => list('pricing_add_ons', [asc('band'), asc('sort_order')]),
    listPricingTerms: () => list('pricing_terms', [asc('sort_order')]),
    listTechStackCategories: () => list('tech_stack_categories', [asc('sort_order'), asc('name')]),

    async listAuditLog(query: AuditLogQuery = {}) {
      // Checked before anything is sent.
      const keyset = query.before ? auditKeysetFilter(query.before) : null;
      let request = applyFilters(raw.from('plim_audit_log').select('*'), {
        table_name: query.table,
        action: query.action,
        actor_id: query.actorId,
      });
      if (keyset) request = request.or(keyset);
      request = applyOrders(request, [desc('at'), desc('id')]);
      return rowsOf(request.limit(query.limit ?? AUDIT_PAGE_SIZE));
    },
  };
}
