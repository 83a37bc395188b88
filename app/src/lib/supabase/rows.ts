// Row records of the hosted tables, column for column, with the backend's
// snake-case names. They are the boundary's shape: readers hand them out as
// they arrive and the demo store holds arrays of exactly these records.
//
// Conventions: ids are UUID text; "_at" columns are ISO 8601 timestamps with
// time zone; date columns are "YYYY-MM-DD"; `period_month` is "YYYY-MM-01";
// "_by" columns and `cm_id`, `dev_id`, `partner_id`, `actor_id` hold profile
// ids. Every record is read-only once read: a changed row is a new record.

/** A JSON value as a JSON column holds it. */
export type Json = string | number | boolean | null | readonly Json[] | { readonly [key: string]: Json };
/** A JSON object column. */
export type JsonObject = { readonly [key: string]: Json };

/** ISO 8601 timestamp with time zone. */
export type Timestamp = string;
/** Calendar date "YYYY-MM-DD". */
export type CalendarDate = string;
/** A profile id (equal to the account's user id). */
export type ProfileId = string;

// ---------------------------------------------------------------------------
// Closed value sets, in the backend's order.

export const APP_ROLE_NAMES = ['owner', 'cm', 'dev', 'qa', 'release_manager', 'contractor', 'partner'] as const;
export type AppRoleName = (typeof APP_ROLE_NAMES)[number];

export const PROJECT_STATUSES = ['active', 'on_hold', 'launched', 'archived'] as const;
export type ProjectStatus = (typeof PROJECT_STATUSES)[number];

export const BUILD_TIERS = ['frontend_only', 'base_plus_services', 'premium_custom'] as const;
export type BuildTier = (typeof BUILD_TIERS)[number];

export const BRIEF_STATUSES = ['draft', 'signed', 'amended'] as const;
export type BriefStatus = (typeof BRIEF_STATUSES)[number];

export const LINT_VERDICTS = ['PASS', 'FAIL'] as const;
export type LintVerdict = (typeof LINT_VERDICTS)[number];

export const BRIEF_ASSET_STATUSES = ['attached', 'to_come', 'build_without'] as const;
export type BriefAssetStatus = (typeof BRIEF_ASSET_STATUSES)[number];

export const AMENDMENT_BUMP_NAMES = ['minor', 'major'] as const;
export type AmendmentBumpName = (typeof AMENDMENT_BUMP_NAMES)[number];

export const INTERNAL_TEST_STATUSES = ['real', 'hollow', 'stale'] as const;
export type InternalTestStatus = (typeof INTERNAL_TEST_STATUSES)[number];

export const QA_VERDICTS = ['PASS', 'BLOCKED', 'BOUNCED', 'ABORTED'] as const;
export type QaVerdict = (typeof QA_VERDICTS)[number];

export const INTERNAL_TEST_GRADES = ['REAL', 'HOLLOW', 'STALE', 'MISSING'] as const;
export type InternalTestGrade = (typeof INTERNAL_TEST_GRADES)[number];

export const HANDOFF_STATUSES = ['imported', 'submitted', 'accepted'] as const;
export type HandoffStatus = (typeof HANDOFF_STATUSES)[number];

export const DELETION_KINDS = ['project', 'brief_draft'] as const;
export type DeletionKind = (typeof DELETION_KINDS)[number];

/** The studio's ledger currencies; ILS is the base. */
export const STUDIO_CURRENCIES = ['ILS', 'USD', 'EUR', 'GBP'] as const;
export type StudioCurrency = (typeof STUDIO_CURRENCIES)[number];

/** The sales funnel, not the seven-stage build pipeline. */
export const CLIENT_STAGES = ['lead', 'in_talks', 'signed', 'in_delivery', 'launched', 'lost'] as const;
export type ClientStage = (typeof CLIENT_STAGES)[number];

export const INTERACTION_KINDS = ['call', 'email', 'meeting', 'message', 'note'] as const;
export type InteractionKind = (typeof INTERACTION_KINDS)[number];

export const PAYMENT_KINDS = ['setup', 'retainer', 'change_order', 'other'] as const;
export type PaymentKind = (typeof PAYMENT_KINDS)[number];

/** In the order money moves through. */
export const PAYMENT_STATUSES = ['planned', 'invoiced', 'paid', 'written_off'] as const;
export type PaymentStatus = (typeof PAYMENT_STATUSES)[number];

export const CHANGE_ORDER_STATUSES = ['draft', 'quoted', 'accepted', 'declined', 'cancelled', 'delivered'] as const;
export type ChangeOrderStatus = (typeof CHANGE_ORDER_STATUSES)[number];

export const COST_STATUSES = ['active', 'cancelled', 'pending'] as const;
export type CostStatus = (typeof COST_STATUSES)[number];

export const COST_BILLING_CYCLES = ['monthly', 'annual', 'one_time', 'per_use'] as const;
export type CostBillingCycle = (typeof COST_BILLING_CYCLES)[number];

export const ADD_ON_BANDS = ['low', 'high'] as const;
export type AddOnBand = (typeof ADD_ON_BANDS)[number];

export const AUDIT_ACTIONS = ['insert', 'update', 'delete'] as const;
export type AuditAction = (typeof AUDIT_ACTIONS)[number];

// ---------------------------------------------------------------------------
// Pipeline tables.

export interface ProfileRow {
  /** The account's user id; primary key. */
  readonly id: string;
  /** The account's address. */
  readonly email: string | null;
  /** The name shown everywhere. */
  readonly display_name: string;
  readonly role: AppRoleName;
  /** Only an active profile is signed in. */
  readonly active: boolean;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

/** The seven commercial columns; nullable and possibly absent on records the app builds itself. */
export interface ProjectCommercialColumns {
  /** The referring partner; written by owner or cm only. */
  readonly partner_id?: ProfileId | null;
  /** One-off setup fee; visible to the referring partner. */
  readonly client_setup_price?: number | null;
  /** Recurring revenue; never reaches a partner. */
  readonly client_monthly_price?: number | null;
  /** ISO 4217 code; one currency per project. */
  readonly currency?: string | null;
  /** Percentage of the setup price, 0 to 100; never set together with the amount. */
  readonly partner_commission_rate?: number | null;
  /** Flat figure in `currency`; never set together with the rate. */
  readonly partner_commission_amount?: number | null;
  /** The client record this build is for. */
  readonly client_id?: string | null;
}

export interface ProjectRow extends ProjectCommercialColumns {
  readonly id: string;
  /** Unique short name, typed to confirm a deletion. */
  readonly slug: string;
  readonly name: string;
  /** The client's name as every card shows it. */
  readonly client_name: string;
  readonly repo_url: string | null;
  /** Pipeline stage 1-7; changed only by the advance procedure. */
  readonly stage: number;
  readonly status: ProjectStatus;
  readonly build_tier: BuildTier | null;
  readonly deadline: CalendarDate | null;
  readonly cm_id: ProfileId | null;
  readonly dev_id: ProfileId | null;
  readonly plan_approved_at: Timestamp | null;
  readonly plan_approved_by: ProfileId | null;
  readonly plan_url: string | null;
  readonly permission_asks_surfaced_at: Timestamp | null;
  readonly v1_verified_at: Timestamp | null;
  readonly v1_verified_by: ProfileId | null;
  readonly v1_verified_note: string | null;
  readonly launched_at: Timestamp | null;
  readonly launched_by: ProfileId | null;
  readonly created_by: ProfileId | null;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

/** Append-only record of every stage move. */
export interface StageTransitionRow {
  readonly id: string;
  readonly project_id: string;
  /** 0 for the receipt written when a project is created, else 1-7. */
  readonly from_stage: number;
  /** 1-7. */
  readonly to_stage: number;
  readonly actor_id: ProfileId | null;
  readonly actor_role: AppRoleName;
  /** Required on a bounce. */
  readonly note: string | null;
  /** Receipt of what the gate read, keyed per destination stage. */
  readonly evidence: JsonObject;
  readonly created_at: Timestamp;
}

/** One row per version of a project's brief. */
export interface BriefRow {
  readonly id: string;
  readonly project_id: string;
  /** Major and minor joined by a dot, such as "1.0". */
  readonly version: string;
  readonly supersedes_id: string | null;
  /** The brief payload; untyped here and validated by the brief module's parser. */
  readonly data: Json;
  readonly spec_version: string;
  readonly spec_sha: string;
  readonly lint_verdict: LintVerdict;
  readonly lint_findings: readonly Json[];
  readonly lint_ran_at: Timestamp | null;
  readonly status: BriefStatus;
  readonly signed_by: ProfileId | null;
  readonly signed_at: Timestamp | null;
  /** Initials the client manager typed at sign-off. */
  readonly cm_initials: string | null;
  readonly sign_statement: string | null;
  readonly created_by: ProfileId | null;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

export interface BriefAssetRow {
  readonly id: string;
  readonly brief_id: string;
  /** The brief's `assets.*` field id. */
  readonly field_key: string;
  readonly status: BriefAssetStatus;
  /** Human file name, restored at export. */
  readonly filename: string | null;
  /** Object key "{project_id}/{brief_id}/{uuid}.{ext}" in the `brief-assets` bucket. */
  readonly storage_path: string | null;
  readonly mime: string | null;
  readonly bytes: number | null;
  readonly checksum_sha256: string | null;
  readonly due_date: CalendarDate | null;
  /** Who supplies a file still to come. */
  readonly owner_name: string | null;
  readonly cm_initials: string | null;
  readonly uploaded_by: ProfileId | null;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

/** The amendment log (no `updated_at`). */
export interface BriefAmendmentRow {
  readonly id: string;
  readonly project_id: string;
  /** The new version row this amendment produced. */
  readonly brief_id: string;
  readonly from_version: string;
  readonly to_version: string;
  readonly bump: AmendmentBumpName;
  /** One entry per changed field. */
  readonly changes: readonly JsonObject[];
  readonly reason: string;
  readonly impact: string;
  readonly cm_initials: string;
  readonly created_by: ProfileId | null;
  readonly created_at: Timestamp;
}

/** Every registered brief standard. */
export interface SpecRegistryRow {
  /** Primary key. */
  readonly spec_sha: string;
  readonly spec_version: string;
  readonly registered_by: ProfileId | null;
  readonly registered_at: Timestamp;
}

/** One check of an internal-test run; every field optional. */
export interface InternalTestItem {
  readonly key?: string;
  readonly claimed?: boolean;
  readonly evidence?: string;
}

export interface InternalTestRow {
  readonly id: string;
  readonly project_id: string;
  /** Counts a project's runs; the highest is the latest. */
  readonly run_number: number;
  readonly items: readonly InternalTestItem[];
  /** The imported file as written. */
  readonly raw_markdown: string;
  readonly commit_sha: string | null;
  readonly branch: string | null;
  readonly status: InternalTestStatus;
  readonly imported_by: ProfileId | null;
  readonly imported_at: Timestamp;
  readonly created_at: Timestamp;
}

export interface QaReportRow {
  readonly id: string;
  readonly project_id: string;
  /** The highest is the latest. */
  readonly run_number: number;
  readonly run_date: CalendarDate | null;
  readonly verdict: QaVerdict;
  /** The report's verdict line as written. */
  readonly verdict_line: string | null;
  readonly blockers_open: number;
  readonly findings: readonly JsonObject[];
  readonly dimensions: readonly JsonObject[];
  readonly raw_markdown: string;
  readonly commit_sha: string | null;
  readonly branch: string | null;
  /** The internal-test run the QA run linked. */
  readonly internal_test_id: string | null;
  readonly internal_test_grade: InternalTestGrade | null;
  readonly imported_by: ProfileId | null;
  readonly imported_at: Timestamp;
  readonly created_at: Timestamp;
}

export interface ReleaseHandoffRow {
  readonly id: string;
  readonly project_id: string;
  /** The highest is the latest. */
  readonly version: number;
  /** The handoff's environment table. */
  readonly env_table: readonly JsonObject[];
  readonly raw_markdown: string;
  /** Moves forward one step at a time: imported, submitted, accepted. */
  readonly status: HandoffStatus;
  readonly qa_report_id: string | null;
  readonly imported_by: ProfileId | null;
  readonly imported_at: Timestamp;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

/** Tombstones; append-only. */
export interface DeletionLogRow {
  readonly id: string;
  readonly deleted_at: Timestamp;
  readonly deleted_by: ProfileId | null;
  readonly kind: DeletionKind;
  /** Plain text: the named row is gone by the time this one commits. */
  readonly slug: string;
  readonly name: string;
  /** Child-row counts taken immediately before the cascade. */
  readonly detail: JsonObject;
}

// ---------------------------------------------------------------------------
// Portal and metrics reads.

/** The partner portal's whole read: exactly these thirteen columns. */
export interface PartnerProjectStatsRow {
  readonly id: string;
  readonly name: string;
  readonly client_name: string;
  readonly stage: number;
  readonly status: ProjectStatus;
  readonly deadline: CalendarDate | null;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
  readonly client_setup_price: number | null;
  readonly currency: string | null;
  readonly partner_commission_rate: number | null;
  readonly partner_commission_amount: number | null;
  readonly partner_id: ProfileId | null;
}

/** Model id to token counts. */
export interface ModelTokenCounts {
  readonly input: number;
  readonly output: number;
}

/** One summary per reporting window per machine: counts and durations, never a transcript. */
export interface SessionMetricsRow {
  readonly id: string;
  readonly project_id: string;
  /** The reporting machine's profile; never null. */
  readonly reported_by: ProfileId;
  readonly captured_at: Timestamp;
  readonly window_start: Timestamp;
  /** Always later than `window_start`. */
  readonly window_end: Timestamp;
  readonly session_count: number;
  readonly prompt_count: number;
  readonly touchpoint_count: number;
  /** Time spent in Claude Code. */
  readonly claude_seconds: number;
  /** Gaps between interactions: an upper bound on human attention, not a timesheet. */
  readonly human_seconds: number;
  readonly tokens_input: number;
  readonly tokens_output: number;
  /** Never null; an empty object by default. */
  readonly tokens_by_model: { readonly [modelId: string]: ModelTokenCounts };
}

// ---------------------------------------------------------------------------
// Studio tables.

/** The sales funnel. */
export interface ClientRow {
  readonly id: string;
  readonly business_name: string;
  readonly contact_name: string | null;
  /** Free text: a phone number, an address, a messaging handle, or all three. */
  readonly contact_info: string | null;
  readonly location: string | null;
  readonly source: string | null;
  readonly vertical: string | null;
  /** Free text; the tier names live in `pricing_tiers`. */
  readonly tier_interest: string | null;
  readonly stage: ClientStage;
  readonly currency: StudioCurrency;
  readonly estimated_value: number | null;
  readonly next_action: string | null;
  readonly notes: string | null;
  // The nine payment_N_* columns stay on the table for one release only; the
  // application neither reads nor writes them (the payments ledger is the record).
  readonly payment_1_amount: number | null;
  readonly payment_1_paid: boolean;
  readonly payment_1_date: CalendarDate | null;
  readonly payment_2_amount: number | null;
  readonly payment_2_paid: boolean;
  readonly payment_2_date: CalendarDate | null;
  readonly payment_3_amount: number | null;
  readonly payment_3_paid: boolean;
  readonly payment_3_date: CalendarDate | null;
  readonly monthly_retainer: number | null;
  /** 1-28; null means no agreed day. */
  readonly retainer_due_day: number | null;
  readonly start_date: CalendarDate | null;
  readonly target_launch_date: CalendarDate | null;
  readonly launched_date: CalendarDate | null;
  readonly last_contacted_at: Timestamp | null;
  readonly created_by: ProfileId | null;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

/** The legacy payment_N_* columns as every new client row carries them: empty. */
export const EMPTY_LEGACY_PAYMENT_SLOTS = {
  payment_1_amount: null,
  payment_1_paid: false,
  payment_1_date: null,
  payment_2_amount: null,
  payment_2_paid: false,
  payment_2_date: null,
  payment_3_amount: null,
  payment_3_paid: false,
  payment_3_date: null,
} as const satisfies Partial<ClientRow>;

/** The studio's one money spine, told apart by `kind`. */
export interface PaymentRow {
  readonly id: string;
  readonly client_id: string;
  /** The engagement, when there is one. */
  readonly project_id: string | null;
  readonly change_order_id: string | null;
  readonly kind: PaymentKind;
  /** The standing thirds of a setup fee (1, 2, 3); null on every other row. */
  readonly sequence: 1 | 2 | 3 | null;
  /** "YYYY-MM-01"; required for `retainer`, else null. */
  readonly period_month: CalendarDate | null;
  readonly description: string | null;
  readonly amount: number;
  readonly currency: StudioCurrency;
  readonly status: PaymentStatus;
  readonly due_date: CalendarDate | null;
  /** The invoice number as typed; the app tracks invoices, never issues them. */
  readonly invoice_ref: string | null;
  readonly invoiced_at: Timestamp | null;
  readonly paid_at: Timestamp | null;
  readonly created_by: ProfileId | null;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

/** Work agreed after the agreement was signed; whether the client agreed, never the cash. */
export interface ChangeOrderRow {
  readonly id: string;
  readonly client_id: string;
  readonly project_id: string | null;
  readonly title: string;
  readonly description: string;
  /** The catalogue add-on it was quoted from. */
  readonly pricing_add_on_id: string | null;
  readonly quoted_amount: number;
  readonly currency: StudioCurrency;
  /** Retainer change: null "not considered", 0 "considered, and no". */
  readonly monthly_delta: number | null;
  readonly status: ChangeOrderStatus;
  /** The signed agreement. */
  readonly agreement_id: string | null;
  /** The scope half of the same event; null is the open loop. */
  readonly brief_amendment_id: string | null;
  readonly accepted_at: Timestamp | null;
  /** A recorded acceptance, such as acceptance by message on a date. */
  readonly accepted_note: string | null;
  readonly accepted_by: ProfileId | null;
  readonly created_by: ProfileId | null;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

export interface ClientInteractionRow {
  readonly id: string;
  readonly client_id: string;
  readonly actor_id: ProfileId | null;
  readonly kind: InteractionKind;
  readonly summary: string;
  /** When it happened (`created_at` is when it was typed). */
  readonly occurred_at: Timestamp;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

/** Written once; a replacement is a new key (no `updated_at`). */
export interface ClientFileRow {
  readonly id: string;
  readonly client_id: string;
  readonly filename: string;
  /** Object key "{client_id}/{uuid}.{ext}" in the `client-files` bucket. */
  readonly storage_path: string;
  readonly mime: string | null;
  readonly bytes: number | null;
  readonly uploaded_by: ProfileId | null;
  readonly created_at: Timestamp;
}

/** What the studio pays for. */
export interface CostRow {
  readonly id: string;
  readonly name: string;
  /** Null for a `pending` cost nobody has quoted yet. */
  readonly amount: number | null;
  readonly currency: StudioCurrency;
  readonly billing_cycle: CostBillingCycle;
  /** Free text, not a closed set. */
  readonly category: string | null;
  readonly status: CostStatus;
  readonly vendor_url: string | null;
  readonly notes: string | null;
  readonly created_by: ProfileId | null;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

/** Owner-edited rates, one row per studio currency. */
export interface ExchangeRateRow {
  /** Primary key. */
  readonly currency: StudioCurrency;
  /** ILS value of one unit; 0 means nobody set it, which is no rate. */
  readonly ils_rate: number;
  readonly updated_by: ProfileId | null;
  /** Shows how stale the rate is. */
  readonly updated_at: Timestamp;
}

/** The knowledge base's categories. */
export interface DocCategoryRow {
  /** Primary key and the target of `docs.category`. */
  readonly slug: string;
  readonly label: string;
  readonly description: string | null;
  readonly icon: string | null;
  readonly sort_order: number;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

/** A knowledge-base document the owner edits in the app. */
export interface DocRow {
  readonly id: string;
  readonly title: string;
  /** The document's address on screen. */
  readonly slug: string;
  /** A `doc_categories.slug`. */
  readonly category: string;
  /** Markdown. */
  readonly content: string;
  readonly icon: string | null;
  readonly sort_order: number;
  readonly is_archived: boolean;
  readonly created_by: ProfileId | null;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

export interface PricingTierRow {
  readonly id: string;
  readonly name: string;
  /** Prices are sentences, not numbers. */
  readonly setup: string;
  readonly monthly: string;
  readonly summary: string;
  readonly features: readonly string[];
  readonly sort_order: number;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

export interface AddOnPrice {
  readonly label: string;
  readonly value: string;
}

export interface PricingAddOnRow {
  readonly id: string;
  readonly name: string;
  readonly prices: readonly AddOnPrice[];
  readonly note: string | null;
  readonly band: AddOnBand;
  readonly sort_order: number;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

export interface PricingTermRow {
  readonly id: string;
  readonly body: string;
  readonly sort_order: number;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

export interface TechStackCategoryRow {
  readonly id: string;
  readonly name: string;
  readonly tools: readonly string[];
  readonly sort_order: number;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
}

// ---------------------------------------------------------------------------
// The workspace audit log (written only by the backend trigger).

/** A changed column: old and new values (null stands for absent), or redacted. */
export type AuditDiffEntry =
  | { readonly old: Json; readonly new: Json; readonly redacted?: undefined }
  | { readonly redacted: true; readonly old?: undefined; readonly new?: undefined };

/** Column name to entry, holding only changed columns; never `updated_at`. */
export type AuditDiff = { readonly [column: string]: AuditDiffEntry };

export interface PlimAuditLogRow {
  readonly id: string;
  /** The database's wall clock at the write, so rows of one transaction still order. */
  readonly at: Timestamp;
  /** Null if the profile was deleted. */
  readonly actor_id: ProfileId | null;
  /** The role as written on the profile, active or not. */
  readonly actor_role: AppRoleName | null;
  /** Snapshot taken at the write. */
  readonly actor_email: string | null;
  readonly action: AuditAction;
  /** Plain text, so a table's history outlives the table. */
  readonly table_name: string;
  /** The changed row's primary key as text. */
  readonly row_pk: string;
  readonly diff: AuditDiff;
  readonly created_at: Timestamp;
}

// ---------------------------------------------------------------------------
// Reading shapes.

/** The (`at`, `id`) of the last row of the previous page. */
export interface AuditCursor {
  readonly at: string;
  readonly id: string;
}

/** All optional; the given ones combine with AND. */
export interface AuditLogQuery {
  readonly table?: string;
  readonly action?: AuditAction;
  readonly actorId?: string;
  /** Only rows strictly older than this cursor. */
  readonly before?: AuditCursor;
  /** Defaults to `AUDIT_PAGE_SIZE`. */
  readonly limit?: number;
}

/** Rows in one audit page; a shorter page means the end, in both modes. */
export const AUDIT_PAGE_SIZE = 50;

/** Both optional; each given key narrows on its column; empty equals none. */
export interface PaymentFilter {
  readonly clientId?: string;
  readonly projectId?: string;
}
