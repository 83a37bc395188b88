import type { AppRoleName } from '@/lib/supabase';

// The studio's own tables (clients, money, costs, knowledge base, reference,
// audit): their write and read policies and the audit trigger's configuration,
// mirrored. Kept apart from the pipeline policies because they mirror a
// different set of backend rules.

export {
  STUDIO_CURRENCIES,
  CLIENT_STAGES,
  INTERACTION_KINDS,
  COST_STATUSES,
  COST_BILLING_CYCLES,
  ADD_ON_BANDS,
  PAYMENT_KINDS,
  PAYMENT_STATUSES,
  CHANGE_ORDER_STATUSES,
} from '@/lib/supabase';

const OWNER_CM = ['owner', 'cm'] as const;
const OWNER = ['owner'] as const;

// Every delete belongs to the owner alone: a Client Manager corrects a row by
// editing it, which the audit log records, while a removal leaves nothing.
export const STUDIO_WRITE_ROLES = {
  clients_insert: OWNER_CM,
  clients_update: OWNER_CM,
  clients_delete: OWNER,
  client_interactions_insert: OWNER_CM,
  client_interactions_update: OWNER_CM,
  client_interactions_delete: OWNER,
  // client_files has no update policy: a stored file is replaced by a new row.
  client_files_insert: OWNER_CM,
  client_files_delete: OWNER,
  payments_insert: OWNER_CM,
  payments_update: OWNER_CM,
  payments_delete: OWNER,
  change_orders_insert: OWNER_CM,
  change_orders_update: OWNER_CM,
  change_orders_delete: OWNER,
  costs_insert: OWNER,
  costs_update: OWNER,
  costs_delete: OWNER,
  exchange_rates_insert: OWNER,
  exchange_rates_update: OWNER,
  exchange_rates_delete: OWNER,
  doc_categories_insert: OWNER,
  doc_categories_update: OWNER,
  doc_categories_delete: OWNER,
  docs_insert: OWNER,
  docs_update: OWNER,
  docs_delete: OWNER,
  pricing_tiers_insert: OWNER,
  pricing_tiers_update: OWNER,
  pricing_tiers_delete: OWNER,
  pricing_add_ons_insert: OWNER,
  pricing_add_ons_update: OWNER,
  pricing_add_ons_delete: OWNER,
  pricing_terms_insert: OWNER,
  pricing_terms_update: OWNER,
  pricing_terms_delete: OWNER,
  tech_stack_categories_insert: OWNER,
  tech_stack_categories_update: OWNER,
  tech_stack_categories_delete: OWNER,
} as const satisfies Record<string, readonly AppRoleName[]>;

export type StudioWritePolicyName = keyof typeof STUDIO_WRITE_ROLES;

/**
 * Who may read each studio table. Any other role gets no rows from the
 * backend — an empty state, not an error — and nobody outside owner and cm
 * reads session metrics, not even the member who reported them.
 */
export const STUDIO_READ_ROLES = {
  clients: OWNER_CM,
  client_interactions: OWNER_CM,
  client_files: OWNER_CM,
  payments: OWNER_CM,
  change_orders: OWNER_CM,
  costs: OWNER_CM,
  exchange_rates: OWNER_CM,
  doc_categories: OWNER_CM,
  docs: OWNER_CM,
  pricing_tiers: OWNER_CM,
  pricing_add_ons: OWNER_CM,
  pricing_terms: OWNER_CM,
  tech_stack_categories: OWNER_CM,
  plim_audit_log: OWNER_CM,
  project_session_metrics: OWNER_CM,
} as const satisfies Record<string, readonly AppRoleName[]>;

export type StudioReadTableName = keyof typeof STUDIO_READ_ROLES;

/** The `client-files` bucket; no update policy: an object is written once and a replacement is a new key. */
export const CLIENT_FILE_STORAGE_ROLES = {
  'client-files read': OWNER_CM,
  'client-files insert': OWNER_CM,
  'client-files delete': OWNER,
} as const satisfies Record<string, readonly AppRoleName[]>;

export function studioPolicyAllows(policy: StudioWritePolicyName, role: AppRoleName | null | undefined): boolean {
  if (role == null) return false;
  return (STUDIO_WRITE_ROLES[policy] as readonly AppRoleName[]).includes(role);
}

export function studioPolicyHolders(policy: StudioWritePolicyName): readonly AppRoleName[] {
  return STUDIO_WRITE_ROLES[policy];
}

export function studioReadAllows(table: StudioReadTableName, role: AppRoleName | null | undefined): boolean {
  if (role == null) return false;
  return (STUDIO_READ_ROLES[table] as readonly AppRoleName[]).includes(role);
}

// Vocabularies and constants of the studio's records.

/** The default and the base: the rate table stores how many shekels one unit of each other currency is worth. */
export const DEFAULT_CURRENCY = 'ILS';
/** Every client stage but lost: lost is an outcome, shown on the funnel strip, not archived. */
export const OPEN_CLIENT_STAGES = ['lead', 'in_talks', 'signed', 'in_delivery', 'launched'] as const;
/** 28, not 31: the largest day every month has. */
export const RETAINER_DUE_DAY_MIN = 1;
export const RETAINER_DUE_DAY_MAX = 28;
export const CLIENT_FILES_BUCKET = 'client-files';
/** 50 MB. */
export const CLIENT_FILE_MAX_BYTES = 52428800;
/** No SVG: a client file is a contract or an invoice. */
export const CLIENT_FILE_MIME_TYPES = [
  'application/pdf',
  'image/png',
  'image/jpeg',
  'image/webp',
  'application/zip',
  'application/msword',
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  'application/vnd.ms-excel',
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  'text/plain',
  'text/csv',
] as const;
/** The studio's standing setup-fee instalments, in order. */
export const SETUP_INSTALMENT_LABELS = ['Signing', 'Design approval', 'Launch'] as const;
export const AGREEMENT_SUBJECT_KINDS = ['client', 'partner', 'employment', 'internal'] as const;
/** A change order worth this many shekels or more, or one that changes the monthly retainer at any price, goes through signing. */
export const CHANGE_ORDER_SIGNATURE_THRESHOLD_ILS = 1500;
/** A payment more than this many days past due pauses work (contract terms, not a backend rule). */
export const OVERDUE_WORK_PAUSED_DAYS = 3;
/** More than this many days past due triggers termination (contract terms). */
export const OVERDUE_TERMINATION_DAYS = 30;

// The audit trigger's (`plim_audit`) configuration, mirrored.

/** A redacted column records only that it changed, never its value. */
export const AUDIT_REDACTED_MARKER = { redacted: true } as const;

/** Every audited table with its redacted columns. */
export const AUDITED_TABLES: Readonly<Record<string, readonly string[]>> = {
  clients: [],
  payments: [],
  change_orders: [],
  client_interactions: [],
  client_files: [],
  costs: [],
  exchange_rates: [],
  doc_categories: [],
  pricing_tiers: [],
  pricing_add_ons: [],
  pricing_terms: [],
  tech_stack_categories: [],
  projects: [],
  profiles: [],
  brief_assets: [],
  brief_amendments: [],
  spec_registry: [],
  docs: ['content'],
  internal_tests: ['raw_markdown', 'items'],
  qa_reports: ['raw_markdown', 'findings', 'dimensions'],
  brief_interviews: ['transcript', 'proposed_data', 'lint_findings'],
  release_handoffs: ['raw_markdown', 'env_table'],
  briefs: ['data', 'lint_findings'],
};

/** The key column recorded as `row_pk` where it is not `id`. */
export const AUDIT_PK_COLUMNS: Readonly<Record<string, string>> = {
  exchange_rates: 'currency',
  doc_categories: 'slug',
  spec_registry: 'spec_sha',
};

export const AUDIT_EXCLUDED_TABLES = ['project_session_metrics', 'stage_transitions', 'deletion_log'] as const;
/** Every table whose name starts with this is not audited: the agreement tables keep their own event log and hold secrets. */
export const AUDIT_EXCLUDED_PREFIX = 'agreement';
/** Audited on insert and delete always, on update only when the status changes (a draft's autosaves are not logged). */
export const AUDIT_STATUS_ONLY_TABLES = ['briefs'] as const;
/** Never part of any diff. */
export const AUDIT_STRIPPED_COLUMN = 'updated_at';

/**
 * An actor filter's shape: 36 hexadecimal digits and hyphens, or the demo
 * store's seeded ids, which start "dem0" so nobody takes them for real ones;
 * without their shape a demo member's trail would open unfiltered.
 */
export const AUDIT_ACTOR_ID = /^(?:[0-9A-Fa-f-]{36}|dem00000-0000-4000-8000-[0-9a-z]{12})$/;
