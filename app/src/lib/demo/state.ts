// The demo store's state: plain arrays, one per hosted table it keeps, plus the
// demo session. No domain rules live here; the data layer runs its own rules
// against these arrays in demo mode.
import type {
  AppRoleName,
  AuthStateListener,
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
} from '@/lib/supabase';
import type {
  AgreementAttestationRow,
  AgreementEventRow,
  AgreementRow,
  AgreementSignatureRow,
  DemoAgreementDocument,
  DemoAgreementSignatureBlob,
} from './agreementRows';
import * as F from './fixtures';
import { DEMO_SIGNED_IN_PROFILE_ID } from './ids';

/** One stored file of the brief-assets bucket. The url is only ever an image source, never markup. */
export interface DemoAssetObject {
  readonly path: string;
  readonly filename: string;
  readonly mime: string;
  readonly bytes: number;
  /** An object URL (blob:) when the platform can make one, else "demo-asset:" and the encoded name. */
  readonly url: string;
  /** The bytes themselves: the page may not fetch its own blob: addresses, so the export reads them here. */
  readonly content?: Blob;
}

export interface DemoRecovery {
  /** The address asked for, trimmed and lower-cased. */
  readonly email: string;
  /** The profile whose address matched, or null: an address nobody owns still records a request. */
  readonly profileId: string | null;
  /** Null until a code or link is verified. */
  verifiedProfileId: string | null;
}

export interface DemoState {
  profiles: ProfileRow[];
  projects: ProjectRow[];
  transitions: StageTransitionRow[];
  briefs: BriefRow[];
  briefAssets: BriefAssetRow[];
  briefAmendments: BriefAmendmentRow[];
  specRegistry: SpecRegistryRow[];
  assetObjects: DemoAssetObject[];
  internalTests: InternalTestRow[];
  qaReports: QaReportRow[];
  releaseHandoffs: ReleaseHandoffRow[];
  /** Append-only: the only write is a push. */
  sessionMetrics: SessionMetricsRow[];
  agreements: AgreementRow[];
  agreementEvents: AgreementEventRow[];
  agreementSignatures: AgreementSignatureRow[];
  agreementSignatureBlobs: DemoAgreementSignatureBlob[];
  agreementDocuments: DemoAgreementDocument[];
  agreementAttestations: AgreementAttestationRow[];
  clients: ClientRow[];
  payments: PaymentRow[];
  changeOrders: ChangeOrderRow[];
  clientInteractions: ClientInteractionRow[];
  clientFiles: ClientFileRow[];
  costs: CostRow[];
  exchangeRates: ExchangeRateRow[];
  docCategories: DocCategoryRow[];
  docs: DocRow[];
  pricingTiers: PricingTierRow[];
  pricingAddOns: PricingAddOnRow[];
  pricingTerms: PricingTermRow[];
  techStackCategories: TechStackCategoryRow[];
  /** Appended by the demo audit writer, standing in for the backend's trigger. */
  auditLog: PlimAuditLogRow[];
  /** Null after a demo sign-out, which is how the sign-in screen becomes reachable. */
  signedInId: string | null;
  /** The role the session acts as; the identity stays the signed-in profile. */
  actingRole: AppRoleName;
  recovery: DemoRecovery | null;
  /** Passwords set through demo recovery; until one is set any non-empty password works. */
  passwords: Map<string, string>;
}

/** A fresh state: every array a new shallow copy of its fixture, signed in as the owner. */
export function seed(): DemoState {
  return {
    profiles: [...F.DEMO_PROFILES],
    projects: [...F.DEMO_PROJECTS],
    transitions: [...F.DEMO_TRANSITIONS],
    briefs: [...F.DEMO_BRIEFS],
    briefAssets: [...F.DEMO_BRIEF_ASSETS],
    briefAmendments: [...F.DEMO_BRIEF_AMENDMENTS],
    specRegistry: [...F.DEMO_SPEC_REGISTRY],
    assetObjects: [],
    internalTests: [...F.DEMO_INTERNAL_TESTS],
    qaReports: [...F.DEMO_QA_REPORTS],
    releaseHandoffs: [...F.DEMO_RELEASE_HANDOFFS],
    sessionMetrics: [...F.DEMO_SESSION_METRICS],
    agreements: [...F.DEMO_AGREEMENTS],
    agreementEvents: [...F.DEMO_AGREEMENT_EVENTS],
    agreementSignatures: [...F.DEMO_AGREEMENT_SIGNATURES],
    agreementSignatureBlobs: [...F.DEMO_AGREEMENT_SIGNATURE_BLOBS],
    agreementDocuments: [...F.DEMO_AGREEMENT_DOCUMENTS],
    agreementAttestations: [...F.DEMO_AGREEMENT_ATTESTATIONS],
    clients: [...F.DEMO_CLIENTS],
    payments: [...F.DEMO_PAYMENTS],
    changeOrders: [...F.DEMO_CHANGE_ORDERS],
    clientInteractions: [...F.DEMO_CLIENT_INTERACTIONS],
    clientFiles: [...F.DEMO_CLIENT_FILES],
    costs: [...F.DEMO_COSTS],
    exchangeRates: [...F.DEMO_EXCHANGE_RATES],
    docCategories: [...F.DEMO_DOC_CATEGORIES],
    docs: [...F.DEMO_DOCS],
    pricingTiers: [...F.DEMO_PRICING_TIERS],
    pricingAddOns: [...F.DEMO_PRICING_ADD_ONS],
    pricingTerms: [...F.DEMO_PRICING_TERMS],
    techStackCategories: [...F.DEMO_TECH_STACK],
    auditLog: [...F.DEMO_AUDIT_LOG],
    signedInId: DEMO_SIGNED_IN_PROFILE_ID,
    actingRole: 'owner',
    recovery: null,
    passwords: new Map(),
  };
}

let state: DemoState = seed();

/**
 * The current demo tables. Call it at every use and never keep the result: a
 * reset replaces the whole object, and a held reference would go on changing a
 * store that nothing reads. Writers replace row objects rather than editing
 * them, because the seed shares the fixture rows.
 */
export function demoState(): DemoState {
  return state;
}

/** Authentication listeners live outside the state, so they survive a reset. */
const listeners = new Set<AuthStateListener>();

export function addAuthListener(listener: AuthStateListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function notifyAuthListeners(): void {
  const session = currentSession();
  for (const listener of [...listeners]) listener(session);
}

/** The session with the acting-role overlay, applied here once so every consumer sees the same role. */
export function currentSession(): import('@/lib/supabase').AppSession | null {
  const { signedInId, actingRole, profiles } = state;
  if (signedInId === null) return null;
  const profile = profiles.find((candidate) => candidate.id === signedInId);
  if (!profile) return null;
  return { userId: profile.id, email: profile.email ?? '', profile: { ...profile, role: actingRole } };
}

/** Every ephemeral write back to the seed; object URLs die with the store they belonged to. */
export function resetState(): void {
  if (typeof URL !== 'undefined' && typeof URL.revokeObjectURL === 'function') {
    for (const object of state.assetObjects) {
      if (object.url.startsWith('blob:')) URL.revokeObjectURL(object.url);
    }
  }
  state = seed();
  notifyAuthListeners();
}
