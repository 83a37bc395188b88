// The one seam every screen talks to. No feature may know whether the hosted
// backend or the in-memory demo store stands behind it.
import type { SupabaseClient } from '@supabase/supabase-js';
import type {
  AppRoleName,
  AuditLogQuery,
  BriefAmendmentRow,
  BriefAssetRow,
  BriefRow,
  ChangeOrderRow,
  ClientFileRow,
  ClientInteractionRow,
  ClientRow,
  CostRow,
  DocCategoryRow,
  DocRow,
  ExchangeRateRow,
  InternalTestRow,
  PartnerProjectStatsRow,
  PaymentFilter,
  PaymentRow,
  PlimAuditLogRow,
  PricingAddOnRow,
  PricingTermRow,
  PricingTierRow,
  ProfileRow,
  ProjectRow,
  QaReportRow,
  ReleaseHandoffRow,
  SessionMetricsRow,
  SpecRegistryRow,
  StageTransitionRow,
  TechStackCategoryRow,
} from './rows';

export type ClientMode = 'live' | 'demo';

/** A signed-in session: a backend session and an existing, active profile. */
export interface AppSession {
  readonly userId: string;
  /** Empty when the account has none. */
  readonly email: string;
  readonly profile: ProfileRow;
}

/** The address the verified recovery token belongs to (from the verified user, not what was typed). */
export interface RecoveryTicket {
  readonly email: string;
}

/** Either `code` (six digits) with `email`, or `tokenHash` lifted out of the mailed link. */
export interface RecoveryChallenge {
  readonly email?: string;
  readonly code?: string;
  readonly tokenHash?: string;
}

/** What the demo's imaginary recovery mail would have carried. */
export interface DemoRecoveryHint {
  readonly code: string;
  readonly link: string;
}

export type AuthStateListener = (session: AppSession | null) => void;

export interface AuthSurface {
  /** The current session, or null. */
  getSession(): Promise<AppSession | null>;
  /** Fails with `AuthFailure`; never resolves to a half-signed-in state. */
  signIn(email: string, password: string): Promise<AppSession>;
  signOut(): Promise<void>;
  /** Called with the session or null on sign-in, sign-out and token refresh; returns the unsubscribe. */
  onAuthStateChange(listener: AuthStateListener): () => void;
  /** Always null, whether or not the address has an account. Fails with `RecoveryFailure`. */
  requestPasswordReset(email: string): Promise<RecoveryTicket | null>;
  /** Opens a private recovery session (never published as a sign-in). Fails with `RecoveryFailure`. */
  verifyRecovery(challenge: RecoveryChallenge): Promise<RecoveryTicket>;
  /** Sets the password on the verified recovery session, then closes it. Fails with `RecoveryFailure`. */
  updatePassword(newPassword: string): Promise<void>;
  /**
   * Closes a verified recovery session without using it (the user backed out
   * of choosing a password), so no live key to the account is left open.
   * Never fails.
   */
  abandonRecovery(): Promise<void>;
}

/** The read surface: table-shaped reads, rows exactly as stored. Lists are possibly empty, never refused by role. */
export interface DataSurface {
  listProfiles(): Promise<readonly ProfileRow[]>;
  listProjects(): Promise<readonly ProjectRow[]>;
  getProject(projectId: string): Promise<ProjectRow | null>;
  listTransitions(projectId: string): Promise<readonly StageTransitionRow[]>;
  listBriefs(projectId: string): Promise<readonly BriefRow[]>;
  getBrief(briefId: string): Promise<BriefRow | null>;
  listBriefAssets(briefId: string): Promise<readonly BriefAssetRow[]>;
  listBriefAmendments(projectId: string): Promise<readonly BriefAmendmentRow[]>;
  listSpecRegistry(): Promise<readonly SpecRegistryRow[]>;
  listInternalTests(projectId: string): Promise<readonly InternalTestRow[]>;
  listQaReports(projectId: string): Promise<readonly QaReportRow[]>;
  listReleaseHandoffs(projectId: string): Promise<readonly ReleaseHandoffRow[]>;
  listPartnerProjects(): Promise<readonly PartnerProjectStatsRow[]>;
  listSessionMetrics(projectId?: string): Promise<readonly SessionMetricsRow[]>;
  listAllTransitions(): Promise<readonly StageTransitionRow[]>;
  listAllQaReports(): Promise<readonly QaReportRow[]>;
  listAllBriefs(): Promise<readonly BriefRow[]>;
  listClients(): Promise<readonly ClientRow[]>;
  /** One client record (not the client factory). */
  getClient(clientId: string): Promise<ClientRow | null>;
  listPayments(filter?: PaymentFilter): Promise<readonly PaymentRow[]>;
  listChangeOrders(filter?: PaymentFilter): Promise<readonly ChangeOrderRow[]>;
  listClientInteractions(clientId?: string): Promise<readonly ClientInteractionRow[]>;
  listClientFiles(clientId: string): Promise<readonly ClientFileRow[]>;
  listCosts(): Promise<readonly CostRow[]>;
  listExchangeRates(): Promise<readonly ExchangeRateRow[]>;
  listDocCategories(): Promise<readonly DocCategoryRow[]>;
  /** Archived documents included. */
  listDocs(): Promise<readonly DocRow[]>;
  getDoc(slug: string): Promise<DocRow | null>;
  listPricingTiers(): Promise<readonly PricingTierRow[]>;
  listPricingAddOns(): Promise<readonly PricingAddOnRow[]>;
  listPricingTerms(): Promise<readonly PricingTermRow[]>;
  listTechStackCategories(): Promise<readonly TechStackCategoryRow[]>;
  /** Keyset-paged, newest first; at most `limit` rows (default `AUDIT_PAGE_SIZE`). */
  listAuditLog(query?: AuditLogQuery): Promise<readonly PlimAuditLogRow[]>;
}

/** Demo-only affordances; absent in live mode, so no role switcher can exist against a real backend. */
export interface DemoSurface {
  setActingRole(role: AppRoleName): void;
  readonly roles: readonly AppRoleName[];
  /** Every ephemeral write back to the seeded fixtures. */
  reset(): void;
  /** Null before a recovery was asked for. */
  lastRecovery(): DemoRecoveryHint | null;
}

export interface LiveTolvaranClient {
  readonly mode: 'live';
  readonly auth: AuthSurface;
  readonly db: DataSurface;
  readonly demo?: undefined;
  /** The hosted-backend client, for stored procedures, storage and reads the read surface lacks. */
  readonly raw: SupabaseClient;
}

export interface DemoTolvaranClient {
  readonly mode: 'demo';
  readonly auth: AuthSurface;
  readonly db: DataSurface;
  readonly demo: DemoSurface;
  readonly raw: null;
}

export type TolvaranClient = LiveTolvaranClient | DemoTolvaranClient;
