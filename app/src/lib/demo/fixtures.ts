// The seed of demo mode: one constant array per table the demo store keeps,
// each row column for column as the hosted table stores it. The history is one
// that could have happened: every brief passes the real lint against the
// registered standard, every internal test proves the canonical floor, and each
// project's transitions lead to the stage it sits at.
import { DOCS_12_SHA256, SIGN_STATEMENT, SPEC_VERSION, demoBriefData, type DemoBriefSeed } from '@/lib/brief';
import { INTERNAL_TEST_FLOOR_KEYS } from '@/lib/gates';
import { businessToday, periodOffset } from '@/lib/studioCalendar';
import { EMPTY_LEGACY_PAYMENT_SLOTS } from '@/lib/supabase/rows';
import type {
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
  Json,
  JsonObject,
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
  AppRoleName,
  AuditDiff,
} from '@/lib/supabase';
import type {
  AgreementAttestationRow,
  AgreementEventRow,
  AgreementRow,
  AgreementSignatureRow,
  DemoAgreementDocument,
  DemoAgreementSignatureBlob,
} from './agreementRows';
import { DEMO_CM_EMAIL, DEMO_IDS, DEMO_OWNER_EMAIL, DEMO_PARTNER_EMAIL, demoId } from './ids';
import {
  DEMO_AGREEMENT_SHA_PARTNER,
  DEMO_AGREEMENT_SHA_PLANNING,
  DEMO_AGREEMENT_SHA_RELEASE,
  DEMO_PDF_PARTNER_BASE64,
  DEMO_PDF_PLANNING_BASE64,
  DEMO_PDF_RELEASE_BASE64,
  DEMO_SIGNATURE_PNG_BASE64,
} from './pdfFixtures';

const ID = DEMO_IDS;

// ---- Time -----------------------------------------------------------------

/** A fixed day at 09:00 UTC. */
function day(isoDay: string): string {
  return `${isoDay}T09:00:00.000Z`;
}

/** A payment date at noon UTC, so it lands on its own day in every time zone. */
function noon(isoDay: string): string {
  return `${isoDay}T12:00:00.000Z`;
}

// Evaluated once, when the module loads; a reset reuses these values.
const LOADED_AT = Date.now();
const DAY_MS = 86_400_000;

/** Now minus a number of days, as ISO text. */
export function daysAgo(days: number): string {
  return new Date(LOADED_AT - days * DAY_MS).toISOString();
}

/** The studio-calendar date some days before now. */
function businessDaysAgo(days: number): string {
  return businessToday(new Date(LOADED_AT - days * DAY_MS));
}

/** This month and the five before it, newest first, on the studio's calendar. */
export const PERIODS: readonly string[] = [0, -1, -2, -3, -4, -5].map((offset) =>
  periodOffset(offset, new Date(LOADED_AT)),
);
export const THIS_PERIOD: string = PERIODS[0] ?? '2026-08-01';

// ---- Profiles ---------------------------------------------------------------

export const DEMO_PROFILES: readonly ProfileRow[] = [
  {
    id: ID.ownerProfile,
    email: DEMO_OWNER_EMAIL,
    display_name: 'Maya Orr',
    role: 'owner',
    active: true,
    created_at: day('2026-06-01'),
    updated_at: day('2026-06-01'),
  },
  {
    id: ID.cmProfile,
    email: DEMO_CM_EMAIL,
    display_name: 'Eli Sharon',
    role: 'cm',
    active: true,
    created_at: day('2026-06-01'),
    updated_at: day('2026-06-01'),
  },
  {
    id: ID.partnerProfile,
    email: DEMO_PARTNER_EMAIL,
    display_name: 'Ronen Dagan',
    role: 'partner',
    active: true,
    created_at: day('2026-06-14'),
    updated_at: day('2026-06-14'),
  },
];

const CM_NAME = 'Eli Sharon';
const CM_INITIALS = 'CM';

// ---- Projects ---------------------------------------------------------------

const projectDefaults = {
  repo_url: null,
  plan_approved_at: null,
  plan_approved_by: null,
  plan_url: null,
  permission_asks_surfaced_at: null,
  v1_verified_at: null,
  v1_verified_by: null,
  v1_verified_note: null,
  launched_at: null,
  launched_by: null,
  partner_id: null,
  client_setup_price: null,
  client_monthly_price: null,
  currency: null,
  partner_commission_rate: null,
  partner_commission_amount: null,
  client_id: null,
  created_by: ID.ownerProfile,
  cm_id: ID.cmProfile,
  dev_id: ID.ownerProfile,
} as const;

export const DEMO_PROJECTS: readonly ProjectRow[] = [
  {
    ...projectDefaults,
    id: ID.projectPlanning,
    slug: 'kettle-and-crumb',
    name: 'Kettle & Crumb website',
    client_name: 'Kettle & Crumb',
    stage: 2,
    status: 'active',
    build_tier: 'frontend_only',
    deadline: '2026-12-04',
    partner_id: ID.partnerProfile,
    client_setup_price: 24000,
    client_monthly_price: 1800,
    currency: 'ILS',
    partner_commission_rate: 12.5,
    client_id: ID.clientDelivery,
    created_at: day('2026-07-28'),
    updated_at: day('2026-08-14'),
  },
  {
    ...projectDefaults,
    id: ID.projectReview,
    slug: 'olive-row-bistro',
    name: 'Olive Row Bistro website',
    client_name: 'Olive Row Bistro',
    stage: 5,
    status: 'active',
    build_tier: 'frontend_only',
    deadline: '2026-11-20',
    plan_approved_at: day('2026-08-14'),
    plan_approved_by: ID.ownerProfile,
    plan_url: 'https://plans.tolvaran.invalid/olive-row-bistro',
    permission_asks_surfaced_at: day('2026-08-14'),
    v1_verified_at: day('2026-08-18'),
    v1_verified_by: ID.ownerProfile,
    v1_verified_note: 'Menu, reservations link and both locales checked on the preview build.',
    partner_id: ID.partnerProfile,
    client_setup_price: 38000,
    client_monthly_price: 2400,
    currency: 'ILS',
    partner_commission_amount: 4500,
    client_id: ID.clientRetainer,
    created_at: day('2026-07-06'),
    updated_at: day('2026-08-19'),
  },
  {
    ...projectDefaults,
    id: ID.projectRelease,
    slug: 'saffron-street-ordering',
    name: 'Saffron Street ordering',
    client_name: 'Saffron Street Kitchen',
    stage: 6,
    status: 'active',
    build_tier: 'base_plus_services',
    deadline: '2026-09-30',
    plan_approved_at: day('2026-07-10'),
    plan_approved_by: ID.ownerProfile,
    plan_url: 'https://plans.tolvaran.invalid/saffron-street',
    permission_asks_surfaced_at: day('2026-07-10'),
    v1_verified_at: day('2026-07-31'),
    v1_verified_by: ID.ownerProfile,
    v1_verified_note: 'Order flow end to end on the kitchen tablet and the counter display.',
    client_setup_price: 62000,
    client_monthly_price: 3600,
    currency: 'ILS',
    created_at: day('2026-06-20'),
    updated_at: day('2026-08-16'),
  },
  {
    ...projectDefaults,
    id: ID.projectArchived,
    slug: 'tidewater-gallery',
    name: 'Tidewater Gallery website',
    client_name: 'Tidewater Gallery',
    stage: 2,
    status: 'archived',
    build_tier: 'frontend_only',
    deadline: '2026-06-05',
    created_at: day('2026-04-28'),
    updated_at: day('2026-05-20'),
  },
];

// ---- Briefs -----------------------------------------------------------------

const BRIEF_SEEDS: readonly { id: string; projectId: string; seed: DemoBriefSeed }[] = [
  {
    id: ID.briefPlanning,
    projectId: ID.projectPlanning,
    seed: {
      legalName: 'Kettle and Crumb Ltd',
      tradingName: 'Kettle & Crumb',
      whatTheBusinessDoes:
        'A corner coffee shop that roasts its own beans and bakes every morning. Regulars come for the quiet back room and the cardamom buns.',
      contactName: 'Tamar Levin',
      contactEmail: 'tamar@kettle-and-crumb.example',
      domain: 'kettle-and-crumb.example',
      deadline: '2026-12-04',
      deadlineType: 'target',
      version: '1.0',
      cmName: CM_NAME,
      cmInitials: CM_INITIALS,
      signedOn: '2026-08-14',
      hardNos: ['Stock photos of latte art', 'Pop-ups asking for an email address'],
    },
  },
  {
    id: ID.briefReview,
    projectId: ID.projectReview,
    seed: {
      legalName: 'Olive Row Hospitality Ltd',
      tradingName: 'Olive Row Bistro',
      whatTheBusinessDoes:
        'A neighbourhood bistro with a short seasonal menu and a long wine list. People book it for birthdays because the staff remember them.',
      contactName: 'Avi Katz',
      contactEmail: 'avi@olive-row.example',
      domain: 'olive-row.example',
      deadline: '2026-11-20',
      deadlineType: 'target',
      version: '1.0',
      cmName: CM_NAME,
      cmInitials: CM_INITIALS,
      signedOn: '2026-07-09',
      hardNos: ['none'],
    },
  },
  {
    id: ID.briefRelease,
    projectId: ID.projectRelease,
    seed: {
      legalName: 'Saffron Street Kitchen Ltd',
      tradingName: 'Saffron Street',
      whatTheBusinessDoes:
        'A takeaway kitchen serving rice bowls to office workers at lunch. Customers order ahead because the queue at noon runs down the street.',
      contactName: 'Lina Haddad',
      contactEmail: 'lina@saffron-street.example',
      domain: 'saffron-street.example',
      deadline: '2026-09-30',
      deadlineType: 'fixed',
      version: '1.0',
      cmName: CM_NAME,
      cmInitials: CM_INITIALS,
      signedOn: '2026-06-24',
      hardNos: ['Prices that differ between the site and the counter'],
      systems: {
        kinds: ['dashboard', 'ordering_payments', 'hardware'],
        whatRunsBehindIt:
          'Orders placed on the site land on a kitchen display and a counter tablet; the owner sees the day’s orders and sales on a small dashboard.',
        deployment: 'both',
        dataSensitivity: 'ordinary',
        integrations: ['Kitchen display system', 'Counter receipt printer'],
        hardware: {
          rows: [
            {
              device: 'Kitchen display tablet',
              quantity: '1',
              placement: 'Above the pass',
              supplied_by: 'Tolvaran',
              network_power: 'WiFi, wall power',
              payment_terminal: 'no',
            },
            {
              device: 'Counter tablet',
              quantity: '1',
              placement: 'By the till',
              supplied_by: 'Tolvaran',
              network_power: 'Ethernet, wall power',
              payment_terminal: 'no',
            },
          ],
          total: '2 × ₪1,450 = ₪2,900',
        },
      },
      notCovered: 'The lunch menu changes weekly; the owner wants to edit it herself without calling us.',
    },
  },
  {
    id: ID.briefArchived,
    projectId: ID.projectArchived,
    seed: {
      legalName: 'Tidewater Arts Ltd',
      tradingName: 'Tidewater Gallery',
      whatTheBusinessDoes:
        'A small gallery by the harbour showing local painters. Visitors come for the summer exhibition and buy prints on the way out.',
      contactName: 'Noam Ben-Ami',
      contactEmail: 'noam@tidewater.example',
      domain: 'tidewater.example',
      deadline: '2026-06-05',
      deadlineType: 'target',
      version: '1.0',
      cmName: CM_NAME,
      cmInitials: CM_INITIALS,
      signedOn: '2026-05-12',
      hardNos: ['Autoplaying music'],
    },
  },
];

function signedBrief(id: string, projectId: string, seed: DemoBriefSeed): BriefRow {
  const at = day(seed.signedOn);
  return {
    id,
    project_id: projectId,
    version: seed.version,
    supersedes_id: null,
    data: demoBriefData(seed) as unknown as Json,
    spec_version: SPEC_VERSION,
    spec_sha: DOCS_12_SHA256,
    lint_verdict: 'PASS',
    lint_findings: [],
    lint_ran_at: at,
    status: 'signed',
    signed_by: ID.cmProfile,
    signed_at: at,
    cm_initials: seed.cmInitials,
    sign_statement: SIGN_STATEMENT,
    created_by: ID.cmProfile,
    created_at: at,
    updated_at: at,
  };
}

export const DEMO_BRIEFS: readonly BriefRow[] = BRIEF_SEEDS.map(({ id, projectId, seed }) =>
  signedBrief(id, projectId, seed),
);

/** Every seeded brief is signed, and a signed brief's asset folder cannot be written. */
export const DEMO_BRIEF_ASSETS: readonly BriefAssetRow[] = [];
export const DEMO_BRIEF_AMENDMENTS: readonly BriefAmendmentRow[] = [];

export const DEMO_SPEC_REGISTRY: readonly SpecRegistryRow[] = [
  {
    spec_sha: DOCS_12_SHA256,
    spec_version: SPEC_VERSION,
    registered_by: ID.ownerProfile,
    registered_at: day('2026-06-01'),
  },
];

// ---- Evidence -----------------------------------------------------------------

const FLOOR_LABELS: Readonly<Record<string, string>> = {
  build_green: 'Build green',
  forms_exercised: 'Forms exercised',
  locales_rtl: 'Locales and RTL',
  unit_tests_logic: 'Unit tests on the logic',
  consent_both_ways: 'Consent both ways',
  auth_incognito: 'Auth in a private window',
  lighthouse_local: 'Lighthouse run locally',
  evidence_recorded: 'Evidence recorded',
};

function internalTest(
  id: string,
  projectId: string,
  projectName: string,
  checkedOn: string,
  previewBuild: string,
  commit: string,
): InternalTestRow {
  const items = INTERNAL_TEST_FLOOR_KEYS.map((key) => ({
    key,
    claimed: true,
    evidence: `Checked ${checkedOn} on preview build ${previewBuild} — ${FLOOR_LABELS[key].toLowerCase()}`,
  }));
  const raw = [
    `# Internal test — ${projectName}, run 1`,
    '',
    'Demo fixture: seeded with the application, not imported from a real run.',
    '',
    ...items.map((item) => `- [x] ${item.key}: ${item.evidence}`),
    '',
  ].join('\n');
  return {
    id,
    project_id: projectId,
    run_number: 1,
    items,
    raw_markdown: raw,
    commit_sha: commit,
    branch: 'main',
    status: 'real',
    imported_by: ID.ownerProfile,
    imported_at: day(checkedOn),
    created_at: day(checkedOn),
  };
}

export const DEMO_INTERNAL_TESTS: readonly InternalTestRow[] = [
  internalTest(ID.internalTestReview, ID.projectReview, 'Olive Row Bistro website', '2026-08-19', '14', 'a91c4de'),
  internalTest(ID.internalTestRelease, ID.projectRelease, 'Saffron Street ordering', '2026-08-04', '22', '7b30f12'),
];

function finding(id: string, dimension: string, severity: string, title: string): JsonObject {
  return { id, dimension, severity, title, status: 'open' };
}

function dimension(name: string, verdict: string): JsonObject {
  return { name, ran: true, detail: verdict, reason: null };
}

function qaReport(
  id: string,
  projectId: string,
  internalTestId: string,
  commit: string,
  run: number,
  runDate: string,
  verdict: 'PASS' | 'BLOCKED',
  blockers: number,
  verdictLine: string,
  findings: JsonObject[],
  dimensions: JsonObject[],
): QaReportRow {
  return {
    id,
    project_id: projectId,
    run_number: run,
    run_date: runDate,
    verdict,
    verdict_line: verdictLine,
    blockers_open: blockers,
    findings,
    dimensions,
    raw_markdown: `# QA report — run ${run}\n\n${runDate} · Verdict: ${verdict}\n\nDemo fixture: seeded with the application, not imported from a real run.\n`,
    commit_sha: commit,
    branch: 'main',
    internal_test_id: internalTestId,
    internal_test_grade: 'REAL',
    imported_by: ID.ownerProfile,
    imported_at: day(runDate),
    created_at: day(runDate),
  };
}

export const DEMO_QA_REPORTS: readonly QaReportRow[] = [
  qaReport(
    ID.qaReviewRun1, ID.projectReview, ID.internalTestReview, 'a91c4de', 1, '2026-08-20', 'BLOCKED', 2,
    'BLOCKED — two blockers open (security, accessibility).',
    [
      finding('SEC-1', 'security', 'BLOCKER', 'Reservation form posts the guest list to a public endpoint'),
      finding('A11Y-1', 'accessibility', 'BLOCKER', 'Menu tabs cannot be reached with the keyboard'),
      finding('PERF-1', 'performance', 'MAJOR', 'Hero image ships at 4.2 MB on phones'),
    ],
    [
      dimension('security', 'BLOCKED'),
      dimension('accessibility', 'BLOCKED'),
      dimension('performance', 'CONCERN'),
      dimension('content', 'PASS'),
    ],
  ),
  qaReport(
    ID.qaReleaseRun1, ID.projectRelease, ID.internalTestRelease, '7b30f12', 1, '2026-08-08', 'BLOCKED', 2,
    'BLOCKED — two blockers open (form abuse, accessibility).',
    [
      finding('FA-1', 'form-abuse', 'BLOCKER', 'Order form accepts a negative quantity'),
      finding('A11Y-1', 'accessibility', 'BLOCKER', 'Checkout button has no accessible name'),
    ],
    [dimension('form-abuse', 'BLOCKED'), dimension('accessibility', 'BLOCKED'), dimension('security', 'PASS')],
  ),
  qaReport(
    ID.qaReleaseRun2, ID.projectRelease, ID.internalTestRelease, '7b30f12', 2, '2026-08-15', 'PASS', 0,
    'PASS — no blockers open; one minor finding noted.',
    [finding('PERF-1', 'performance', 'MINOR', 'Order history list re-renders on every keystroke')],
    [
      dimension('form-abuse', 'PASS'),
      dimension('accessibility', 'PASS'),
      dimension('security', 'PASS'),
      dimension('performance', 'PASS'),
    ],
  ),
];

export const DEMO_RELEASE_HANDOFFS: readonly ReleaseHandoffRow[] = [
  {
    id: ID.handoffRelease,
    project_id: ID.projectRelease,
    version: 1,
    env_table: [
      {
        name: 'PUBLIC_SITE_URL',
        purpose: 'The site address used in links and share images',
        source: 'Set by us',
        preview: 'yes',
        production: 'yes',
        rotate: 'No',
        confirmed_non_sensitive: true,
        is_public: true,
      },
      {
        name: 'MAIL_API_KEY',
        purpose: 'Sends order confirmations through the mail-delivery service',
        source: 'Client’s mail-delivery account',
        preview: 'yes',
        production: 'yes',
        rotate: 'Yes',
        confirmed_non_sensitive: false,
        is_public: false,
      },
    ],
    raw_markdown:
      '# Release handoff — Saffron Street ordering, v1\n\nDemo fixture: seeded with the application, not imported from a real pack.\n',
    status: 'submitted',
    qa_report_id: ID.qaReleaseRun2,
    imported_by: ID.ownerProfile,
    imported_at: day('2026-08-16'),
    created_at: day('2026-08-16'),
    updated_at: day('2026-08-16'),
  },
];

// ---- Stage transitions --------------------------------------------------------

let transitionSeq = 901;

function transition(
  projectId: string,
  from: number,
  to: number,
  onDay: string,
  evidence: JsonObject,
  options: { actor?: string; role?: AppRoleName; note?: string } = {},
): StageTransitionRow {
  const byCm = from === 0 || (from === 1 && to === 2);
  return {
    id: demoId(String(transitionSeq++)),
    project_id: projectId,
    from_stage: from,
    to_stage: to,
    actor_id: options.actor ?? (byCm ? ID.cmProfile : ID.ownerProfile),
    actor_role: options.role ?? (byCm ? 'cm' : 'owner'),
    note: options.note ?? null,
    evidence,
    created_at: day(onDay),
  };
}

// Each receipt carries the keys the advance procedure writes for that move.
const briefReceipt = (briefId: string): JsonObject => ({
  brief_id: briefId,
  brief_version: '1.0',
  spec_version: SPEC_VERSION,
  spec_sha: DOCS_12_SHA256,
});
const bounceReceipt = (from: number, to: number): JsonObject => ({ bounce: true, from_stage: from, to_stage: to });
const planReceipt = (project: ProjectRow): JsonObject => ({
  plan_url: project.plan_url,
  plan_approved_at: project.plan_approved_at,
  plan_approved_by: project.plan_approved_by,
  permission_asks_surfaced_at: project.permission_asks_surfaced_at,
});
const v1Receipt = (project: ProjectRow): JsonObject => ({
  v1_verified_at: project.v1_verified_at,
  v1_verified_by: project.v1_verified_by,
  v1_verified_note: project.v1_verified_note,
});
const internalTestReceipt = (run: InternalTestRow): JsonObject => ({
  internal_test_id: run.id,
  run_number: run.run_number,
  commit_sha: run.commit_sha,
  branch: run.branch,
});

const [, REVIEW, RELEASE] = DEMO_PROJECTS;
const [TEST_REVIEW, TEST_RELEASE] = DEMO_INTERNAL_TESTS;
const QA_RELEASE_2 = DEMO_QA_REPORTS[2];
const HANDOFF = DEMO_RELEASE_HANDOFFS[0];

export const DEMO_TRANSITIONS: readonly StageTransitionRow[] = [
  transition(ID.projectPlanning, 0, 1, '2026-07-28', {}),
  transition(ID.projectPlanning, 1, 2, '2026-08-10', briefReceipt(ID.briefPlanning)),
  transition(ID.projectPlanning, 2, 1, '2026-08-12', bounceReceipt(2, 1), {
    note: 'Two brief defects: the opening hours on the menu page contradict §1, and the Instagram handle in §6 is the old account.',
  }),
  transition(ID.projectPlanning, 1, 2, '2026-08-14', briefReceipt(ID.briefPlanning)),

  transition(ID.projectReview, 0, 1, '2026-07-06', {}),
  transition(ID.projectReview, 1, 2, '2026-07-09', briefReceipt(ID.briefReview)),
  transition(ID.projectReview, 2, 3, '2026-08-14', planReceipt(REVIEW)),
  transition(ID.projectReview, 3, 4, '2026-08-18', v1Receipt(REVIEW)),
  transition(ID.projectReview, 4, 5, '2026-08-19', internalTestReceipt(TEST_REVIEW)),

  transition(ID.projectRelease, 0, 1, '2026-06-20', {}),
  transition(ID.projectRelease, 1, 2, '2026-06-24', briefReceipt(ID.briefRelease)),
  transition(ID.projectRelease, 2, 3, '2026-07-10', planReceipt(RELEASE)),
  transition(ID.projectRelease, 3, 4, '2026-07-31', v1Receipt(RELEASE)),
  transition(ID.projectRelease, 4, 5, '2026-08-04', internalTestReceipt(TEST_RELEASE)),
  transition(ID.projectRelease, 5, 4, '2026-08-08', bounceReceipt(5, 4), {
    role: 'qa',
    note: 'QA run 1 blocked: the order form accepts a negative quantity, and the checkout button has no accessible name.',
  }),
  transition(ID.projectRelease, 4, 5, '2026-08-13', internalTestReceipt(TEST_RELEASE)),
  transition(ID.projectRelease, 5, 6, '2026-08-16', {
    qa_report_id: QA_RELEASE_2.id,
    qa_run_number: QA_RELEASE_2.run_number,
    qa_verdict: QA_RELEASE_2.verdict,
    internal_test_id: TEST_RELEASE.id,
    release_handoff_id: HANDOFF.id,
    handoff_version: HANDOFF.version,
    handoff_status: HANDOFF.status,
  }),

  transition(ID.projectArchived, 0, 1, '2026-04-28', {}),
  transition(ID.projectArchived, 1, 2, '2026-05-12', briefReceipt(ID.briefArchived)),
];

// ---- Session metrics ------------------------------------------------------------

export const DEMO_MODEL_TOP = 'claude-fable-5';
export const DEMO_MODEL_MID = 'claude-sonnet-5-20260115';
export const DEMO_MODEL_UNKNOWN = 'claude-experimental-9';

export const DEMO_SESSION_METRICS: readonly SessionMetricsRow[] = [
  {
    id: ID.metricsReviewJul,
    project_id: ID.projectReview,
    reported_by: ID.ownerProfile,
    captured_at: day('2026-07-31'),
    window_start: day('2026-07-06'),
    window_end: day('2026-07-30'),
    session_count: 18,
    prompt_count: 412,
    touchpoint_count: 63,
    claude_seconds: 41400,
    human_seconds: 22800,
    tokens_input: 6_400_000,
    tokens_output: 512_000,
    tokens_by_model: {
      [DEMO_MODEL_TOP]: { input: 4_900_000, output: 402_000 },
      [DEMO_MODEL_MID]: { input: 1_500_000, output: 110_000 },
    },
  },
  {
    id: ID.metricsReviewAug,
    project_id: ID.projectReview,
    reported_by: ID.ownerProfile,
    captured_at: day('2026-08-19'),
    window_start: day('2026-08-03'),
    window_end: day('2026-08-18'),
    session_count: 9,
    prompt_count: 176,
    touchpoint_count: 24,
    claude_seconds: 15900,
    human_seconds: 9300,
    tokens_input: 2_100_000,
    tokens_output: 188_000,
    tokens_by_model: {
      [DEMO_MODEL_TOP]: { input: 1_800_000, output: 160_000 },
      [DEMO_MODEL_UNKNOWN]: { input: 300_000, output: 28_000 },
    },
  },
  {
    // The per-model counts fall 400k in and 30k out short of the totals, so a
    // remainder is priced as unattributed.
    id: ID.metricsReleaseJul,
    project_id: ID.projectRelease,
    reported_by: ID.ownerProfile,
    captured_at: day('2026-08-16'),
    window_start: day('2026-06-22'),
    window_end: day('2026-08-15'),
    session_count: 31,
    prompt_count: 744,
    touchpoint_count: 118,
    claude_seconds: 79200,
    human_seconds: 44100,
    tokens_input: 11_800_000,
    tokens_output: 940_000,
    tokens_by_model: {
      [DEMO_MODEL_TOP]: { input: 8_600_000, output: 700_000 },
      [DEMO_MODEL_MID]: { input: 2_800_000, output: 210_000 },
    },
  },
];

// ---- Agreements ------------------------------------------------------------------

const agreementDefaults = {
  version: 1,
  supersedes_id: null,
  scope_summary: '',
  terms_text: '',
  terms_version: 'mou-1.0',
  declined_at: null,
  voided_at: null,
} as const;

const PHONE_UA =
  'Mozilla/5.0 (iPhone; CPU iPhone OS 18_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.2 Mobile/15E148 Safari/604.1';
const DESKTOP_UA =
  'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_6) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.2 Safari/605.1.15';
const CLIENT_IP = '198.51.100.23';
const PARTNER_IP = '203.0.113.45';

const RELEASE_SIGNER = 'Lina Haddad';
const CONTRACTOR_NAME = 'Omer Weiss';

export const DEMO_AGREEMENTS: readonly AgreementRow[] = [
  {
    ...agreementDefaults,
    id: ID.agreementPlanning,
    project_id: ID.projectPlanning,
    subject_kind: 'client',
    counterparty_profile_id: null,
    counterparty_client_id: ID.clientDelivery,
    project_name: 'Kettle & Crumb website',
    status: 'sent',
    token: 'demo-link-kettle-and-crumb-not-a-real-key',
    token_expires_at: '2026-09-05T10:20:00.000Z',
    client_name: 'Kettle & Crumb',
    client_contact: 'tamar@kettle-and-crumb.example',
    currency: 'ILS',
    setup_price: 24000,
    monthly_price: 1800,
    language: 'he',
    deadline: '2026-12-04',
    document_sha256: DEMO_AGREEMENT_SHA_PLANNING,
    created_by: ID.cmProfile,
    created_at: '2026-08-10T09:12:00.000Z',
    updated_at: '2026-08-12T10:20:00.000Z',
    sent_at: '2026-08-12T10:20:00.000Z',
    viewed_at: null,
    signed_at: null,
  },
  {
    ...agreementDefaults,
    id: ID.agreementRelease,
    project_id: ID.projectRelease,
    subject_kind: 'client',
    counterparty_profile_id: null,
    // The project predates the client register, so there is no client row.
    counterparty_client_id: null,
    project_name: 'Saffron Street ordering',
    status: 'signed',
    token: 'demo-link-saffron-street-not-a-real-key-1',
    token_expires_at: '2026-07-27T08:45:00.000Z',
    client_name: 'Saffron Street Kitchen',
    client_contact: '+972 50 000 0123',
    currency: 'ILS',
    setup_price: 62000,
    monthly_price: 3600,
    language: 'ar',
    deadline: '2026-09-30',
    document_sha256: DEMO_AGREEMENT_SHA_RELEASE,
    created_by: ID.cmProfile,
    created_at: '2026-07-12T11:03:00.000Z',
    updated_at: '2026-07-15T19:41:00.000Z',
    sent_at: '2026-07-13T08:45:00.000Z',
    viewed_at: '2026-07-14T17:22:00.000Z',
    signed_at: '2026-07-15T19:41:00.000Z',
  },
  {
    ...agreementDefaults,
    id: ID.agreementPartner,
    project_id: null,
    subject_kind: 'partner',
    counterparty_profile_id: ID.partnerProfile,
    counterparty_client_id: null,
    project_name: 'Referral Partner Agreement',
    status: 'signed',
    token: 'demo-link-referral-partner-not-a-real-key',
    token_expires_at: '2026-07-04T11:00:00.000Z',
    client_name: 'Ronen Dagan',
    client_contact: DEMO_PARTNER_EMAIL,
    currency: null,
    setup_price: null,
    monthly_price: null,
    language: 'he',
    deadline: null,
    document_sha256: DEMO_AGREEMENT_SHA_PARTNER,
    created_by: ID.ownerProfile,
    created_at: '2026-06-20T10:00:00.000Z',
    updated_at: '2026-06-22T14:30:00.000Z',
    sent_at: '2026-06-20T11:00:00.000Z',
    viewed_at: '2026-06-21T09:15:00.000Z',
    signed_at: '2026-06-22T14:30:00.000Z',
  },
  {
    ...agreementDefaults,
    id: ID.agreementNewContractor,
    project_id: null,
    subject_kind: 'employment',
    // A new hire signs before having an account.
    counterparty_profile_id: null,
    counterparty_client_id: null,
    project_name: 'Contractor Agreement',
    status: 'draft',
    token: 'demo-link-new-contractor-not-a-real-key-2',
    token_expires_at: null,
    client_name: CONTRACTOR_NAME,
    client_contact: 'omer.weiss@mail.example',
    currency: null,
    setup_price: null,
    monthly_price: null,
    language: 'en',
    deadline: null,
    document_sha256: null,
    created_by: ID.ownerProfile,
    created_at: '2026-08-30T16:00:00.000Z',
    updated_at: '2026-08-30T16:00:00.000Z',
    sent_at: null,
    viewed_at: null,
    signed_at: null,
  },
];

function staffEvent(suffix: string, agreementId: string, kind: 'created' | 'sent', at: string, actor: string): AgreementEventRow {
  return { id: demoId(suffix), agreement_id: agreementId, kind, at, actor_id: actor, ip: null, user_agent: null, detail: {} };
}

function signerEvent(
  suffix: string,
  agreementId: string,
  kind: 'viewed' | 'otp_verified' | 'signed',
  at: string,
  ip: string,
  userAgent: string,
): AgreementEventRow {
  return { id: demoId(suffix), agreement_id: agreementId, kind, at, actor_id: null, ip, user_agent: userAgent, detail: {} };
}

export const DEMO_AGREEMENT_EVENTS: readonly AgreementEventRow[] = [
  staffEvent('ea1', ID.agreementPlanning, 'created', '2026-08-10T09:12:00.000Z', ID.cmProfile),
  staffEvent('ea2', ID.agreementPlanning, 'sent', '2026-08-12T10:20:00.000Z', ID.cmProfile),
  staffEvent('eb1', ID.agreementRelease, 'created', '2026-07-12T11:03:00.000Z', ID.cmProfile),
  staffEvent('eb2', ID.agreementRelease, 'sent', '2026-07-13T08:45:00.000Z', ID.cmProfile),
  signerEvent('eb3', ID.agreementRelease, 'viewed', '2026-07-14T17:22:00.000Z', CLIENT_IP, PHONE_UA),
  {
    id: demoId('eb4'),
    agreement_id: ID.agreementRelease,
    kind: 'otp_sent',
    at: '2026-07-15T19:38:00.000Z',
    actor_id: null,
    ip: null,
    user_agent: null,
    detail: { channel: 'sms' },
  },
  signerEvent('eb5', ID.agreementRelease, 'otp_verified', '2026-07-15T19:40:00.000Z', CLIENT_IP, PHONE_UA),
  signerEvent('eb6', ID.agreementRelease, 'signed', '2026-07-15T19:41:00.000Z', CLIENT_IP, PHONE_UA),
  staffEvent('ec1', ID.agreementPartner, 'created', '2026-06-20T10:00:00.000Z', ID.ownerProfile),
  staffEvent('ec2', ID.agreementPartner, 'sent', '2026-06-20T11:00:00.000Z', ID.ownerProfile),
  signerEvent('ec3', ID.agreementPartner, 'viewed', '2026-06-21T09:15:00.000Z', PARTNER_IP, DESKTOP_UA),
  signerEvent('ec4', ID.agreementPartner, 'signed', '2026-06-22T14:30:00.000Z', PARTNER_IP, DESKTOP_UA),
];

const SIGNATURE_PATH = `${ID.agreementRelease}/${ID.signatureRelease}.png`;

export const DEMO_AGREEMENT_SIGNATURES: readonly AgreementSignatureRow[] = [
  {
    id: ID.signatureRelease,
    agreement_id: ID.agreementRelease,
    signer_name: RELEASE_SIGNER,
    signature_path: SIGNATURE_PATH,
    signed_at: '2026-07-15T19:41:00.000Z',
    ip: CLIENT_IP,
    user_agent: PHONE_UA,
    document_sha256: DEMO_AGREEMENT_SHA_RELEASE,
    otp_channel: 'sms',
    otp_verified_at: '2026-07-15T19:40:00.000Z',
  },
];

export const DEMO_AGREEMENT_SIGNATURE_BLOBS: readonly DemoAgreementSignatureBlob[] = [
  { signature_id: ID.signatureRelease, storage_path: SIGNATURE_PATH, base64: DEMO_SIGNATURE_PNG_BASE64 },
];

export const DEMO_AGREEMENT_DOCUMENTS: readonly DemoAgreementDocument[] = [
  {
    agreement_id: ID.agreementPlanning,
    filename: 'Tolvaran - Kettle & Crumb - website agreement.pdf',
    mime: 'application/pdf',
    byte_size: 241,
    sha256: DEMO_AGREEMENT_SHA_PLANNING,
    uploaded_by: ID.cmProfile,
    uploaded_at: '2026-08-12T10:17:00.000Z',
    base64: DEMO_PDF_PLANNING_BASE64,
  },
  {
    agreement_id: ID.agreementRelease,
    filename: 'Tolvaran - Saffron Street Kitchen - ordering agreement.pdf',
    mime: 'application/pdf',
    byte_size: 240,
    sha256: DEMO_AGREEMENT_SHA_RELEASE,
    uploaded_by: ID.cmProfile,
    uploaded_at: '2026-07-13T08:41:00.000Z',
    base64: DEMO_PDF_RELEASE_BASE64,
  },
  {
    agreement_id: ID.agreementPartner,
    filename: 'Tolvaran - Ronen Dagan - referral partner agreement.pdf',
    mime: 'application/pdf',
    byte_size: 253,
    sha256: DEMO_AGREEMENT_SHA_PARTNER,
    uploaded_by: ID.ownerProfile,
    uploaded_at: '2026-06-20T10:55:00.000Z',
    base64: DEMO_PDF_PARTNER_BASE64,
  },
];

/** The paper-signature hatch of the build gate is not needed by any seeded project. */
export const DEMO_AGREEMENT_ATTESTATIONS: readonly AgreementAttestationRow[] = [];

// ---- Clients and money --------------------------------------------------------------

export const DEMO_CLIENTS: readonly ClientRow[] = [
  {
    ...EMPTY_LEGACY_PAYMENT_SLOTS,
    id: ID.clientRetainer,
    business_name: 'Olive Row Bistro',
    contact_name: 'Avi Katz',
    contact_info: 'avi@olive-row.example · +972 50 000 0456',
    location: 'Haifa',
    source: 'Referral',
    vertical: 'Restaurant',
    tier_interest: 'Website',
    stage: 'launched',
    currency: 'ILS',
    estimated_value: 36000,
    next_action: null,
    notes: null,
    monthly_retainer: 2400,
    retainer_due_day: 10,
    start_date: '2026-03-01',
    target_launch_date: '2026-05-15',
    launched_date: '2026-05-18',
    last_contacted_at: daysAgo(21),
    created_by: ID.ownerProfile,
    created_at: day('2026-02-20'),
    updated_at: daysAgo(21),
  },
  {
    ...EMPTY_LEGACY_PAYMENT_SLOTS,
    id: ID.clientDelivery,
    business_name: 'Kettle & Crumb',
    contact_name: 'Tamar Levin',
    contact_info: 'tamar@kettle-and-crumb.example',
    location: 'Tel Aviv',
    source: 'Instagram',
    vertical: 'Coffee',
    tier_interest: 'Website',
    stage: 'in_delivery',
    currency: 'ILS',
    estimated_value: 22000,
    next_action: 'Send the menu-page wireframe for comments',
    notes: null,
    monthly_retainer: 1800,
    retainer_due_day: 1,
    start_date: '2026-07-01',
    target_launch_date: '2026-09-30',
    launched_date: null,
    last_contacted_at: daysAgo(3),
    created_by: ID.ownerProfile,
    created_at: day('2026-06-25'),
    updated_at: daysAgo(3),
  },
];

const SETUP_LABELS = ['Signing', 'Design approval', 'Launch'] as const;

function setupPayment(
  n: number,
  clientId: string,
  projectId: string,
  sequence: 1 | 2 | 3,
  amount: number,
  paidOn: string | null,
  createdOn: string,
): PaymentRow {
  return {
    id: demoId(String(n)),
    client_id: clientId,
    project_id: projectId,
    change_order_id: null,
    kind: 'setup',
    sequence,
    period_month: null,
    description: SETUP_LABELS[sequence - 1],
    amount,
    currency: 'ILS',
    status: paidOn ? 'paid' : 'planned',
    due_date: paidOn,
    invoice_ref: paidOn ? `INV-${1000 + n}` : null,
    invoiced_at: paidOn ? noon(paidOn) : null,
    paid_at: paidOn ? noon(paidOn) : null,
    created_by: ID.ownerProfile,
    created_at: day(createdOn),
    updated_at: paidOn ? noon(paidOn) : day(createdOn),
  };
}

function retainerPayment(n: number, period: string): PaymentRow {
  const month = period.slice(0, 7);
  return {
    id: demoId(String(n)),
    client_id: ID.clientRetainer,
    project_id: ID.projectReview,
    change_order_id: null,
    kind: 'retainer',
    sequence: null,
    period_month: period,
    description: null,
    amount: 2400,
    currency: 'ILS',
    status: 'paid',
    due_date: `${month}-10`,
    invoice_ref: `INV-R${month}`,
    invoiced_at: noon(`${month}-01`),
    paid_at: `${month}-09T09:00:00.000Z`,
    created_by: ID.ownerProfile,
    created_at: noon(`${month}-01`),
    updated_at: `${month}-09T09:00:00.000Z`,
  };
}

export const DEMO_PAYMENTS: readonly PaymentRow[] = [
  setupPayment(901, ID.clientRetainer, ID.projectReview, 1, 12666, '2026-03-02', '2026-03-01'),
  setupPayment(902, ID.clientRetainer, ID.projectReview, 2, 12666, '2026-04-11', '2026-03-01'),
  setupPayment(903, ID.clientRetainer, ID.projectReview, 3, 12668, '2026-05-20', '2026-03-01'),
  setupPayment(904, ID.clientDelivery, ID.projectPlanning, 1, 8000, '2026-07-04', '2026-07-01'),
  setupPayment(905, ID.clientDelivery, ID.projectPlanning, 2, 8000, '2026-08-12', '2026-07-01'),
  setupPayment(906, ID.clientDelivery, ID.projectPlanning, 3, 8000, null, '2026-07-01'),
  // The five months before this one are paid; this month has no row yet, so it
  // reads as due up to the 10th and overdue after it.
  ...PERIODS.slice(1).map((period, index) => retainerPayment(920 + index, period)),
  {
    id: demoId('940'),
    client_id: ID.clientRetainer,
    project_id: ID.projectReview,
    change_order_id: ID.changeOrderDelivered,
    kind: 'change_order',
    sequence: null,
    period_month: null,
    description: 'Private-events page',
    amount: 1200,
    currency: 'ILS',
    status: 'invoiced',
    due_date: businessDaysAgo(5),
    invoice_ref: 'INV-CO-0042',
    invoiced_at: daysAgo(12),
    paid_at: null,
    created_by: ID.ownerProfile,
    created_at: daysAgo(12),
    updated_at: daysAgo(12),
  },
  {
    id: demoId('941'),
    client_id: ID.clientDelivery,
    project_id: ID.projectPlanning,
    change_order_id: null,
    kind: 'other',
    sequence: null,
    period_month: null,
    description: 'Photography day, cancelled by the client',
    amount: 1800,
    currency: 'ILS',
    status: 'written_off',
    due_date: '2026-08-01',
    invoice_ref: 'INV-1907',
    invoiced_at: noon('2026-07-22'),
    paid_at: null,
    created_by: ID.ownerProfile,
    created_at: noon('2026-07-22'),
    updated_at: noon('2026-08-20'),
  },
];

const changeOrderDefaults = {
  pricing_add_on_id: null,
  agreement_id: null,
  brief_amendment_id: null,
  currency: 'ILS',
  created_by: ID.cmProfile,
} as const;

export const DEMO_CHANGE_ORDERS: readonly ChangeOrderRow[] = [
  {
    ...changeOrderDefaults,
    id: ID.changeOrderAccepted,
    client_id: ID.clientDelivery,
    project_id: ID.projectPlanning,
    title: 'Gift-card page',
    description: 'A page explaining gift cards, with a link to buy them in the shop.',
    quoted_amount: 900,
    monthly_delta: 0,
    status: 'accepted',
    accepted_at: day('2026-08-20'),
    accepted_note: 'Accepted by WhatsApp message on 20 Aug 2026.',
    accepted_by: ID.cmProfile,
    created_at: day('2026-08-18'),
    updated_at: day('2026-08-20'),
  },
  {
    ...changeOrderDefaults,
    id: ID.changeOrderQuoted,
    client_id: ID.clientRetainer,
    project_id: ID.projectReview,
    title: 'Online table booking',
    description: 'Reservations with confirmations by email, and a monthly booking-system fee.',
    quoted_amount: 4200,
    monthly_delta: 450,
    status: 'quoted',
    accepted_at: null,
    accepted_note: null,
    accepted_by: null,
    created_at: day('2026-08-21'),
    updated_at: day('2026-08-21'),
  },
  {
    ...changeOrderDefaults,
    id: ID.changeOrderDelivered,
    client_id: ID.clientRetainer,
    project_id: ID.projectReview,
    title: 'Private-events page',
    description: 'A page for private dining with an enquiry link.',
    quoted_amount: 1200,
    monthly_delta: null,
    status: 'delivered',
    accepted_at: day('2026-07-14'),
    accepted_note: 'Accepted by email on 14 Jul 2026.',
    accepted_by: ID.cmProfile,
    created_at: day('2026-07-12'),
    updated_at: day('2026-07-30'),
  },
];

export const DEMO_CLIENT_INTERACTIONS: readonly ClientInteractionRow[] = [
  {
    id: ID.interactionRetainer1,
    client_id: ID.clientRetainer,
    actor_id: ID.ownerProfile,
    kind: 'meeting',
    summary: 'Kickoff at the bistro: menu structure, photography and the reservations link.',
    occurred_at: day('2026-03-04'),
    created_at: day('2026-03-04'),
    updated_at: day('2026-03-04'),
  },
  {
    id: ID.interactionRetainer2,
    client_id: ID.clientRetainer,
    actor_id: ID.ownerProfile,
    kind: 'call',
    summary: 'Post-launch call: bookings are up; they asked about online table booking.',
    occurred_at: daysAgo(21),
    created_at: daysAgo(21),
    updated_at: daysAgo(21),
  },
  {
    id: ID.interactionDelivery1,
    client_id: ID.clientDelivery,
    actor_id: ID.cmProfile,
    kind: 'email',
    summary: 'Sent the draft menu page; waiting on the new opening hours.',
    occurred_at: daysAgo(3),
    created_at: daysAgo(3),
    updated_at: daysAgo(3),
  },
];

/** Real files are uploaded through the client screen, so bucket and table stay consistent. */
export const DEMO_CLIENT_FILES: readonly ClientFileRow[] = [];

// ---- Costs and rates ------------------------------------------------------------------

function cost(
  suffix: string,
  name: string,
  amount: number | null,
  currency: CostRow['currency'],
  cycle: CostRow['billing_cycle'],
  category: string,
  status: CostRow['status'],
): CostRow {
  return {
    id: demoId(suffix),
    name,
    amount,
    currency,
    billing_cycle: cycle,
    category,
    status,
    vendor_url: null,
    notes: null,
    created_by: ID.ownerProfile,
    created_at: day('2026-06-01'),
    updated_at: day('2026-06-01'),
  };
}

export const DEMO_COSTS: readonly CostRow[] = [
  cost('k01', 'Claude team plan', 240, 'USD', 'monthly', 'AI', 'active'),
  cost('k02', 'Design tool seat', 15, 'USD', 'monthly', 'Design', 'active'),
  cost('k03', 'Preview hosting', 20, 'USD', 'monthly', 'Hosting', 'active'),
  cost('k04', 'Password manager', 25, 'USD', 'monthly', 'Admin', 'active'),
  cost('k05', 'Studio domain and mail', 320, 'ILS', 'annual', 'Hosting', 'active'),
  cost('k06', 'Bookkeeping', 900, 'ILS', 'monthly', 'Admin', 'active'),
  cost('k07', 'Icon set licence', 79, 'EUR', 'one_time', 'Design', 'cancelled'),
  cost('k08', 'Translation agency', null, 'EUR', 'per_use', 'Services', 'pending'),
];

export const DEMO_EXCHANGE_RATES: readonly ExchangeRateRow[] = [
  { currency: 'ILS', ils_rate: 1, updated_by: null, updated_at: day('2026-06-01') },
  { currency: 'USD', ils_rate: 3.72, updated_by: ID.ownerProfile, updated_at: daysAgo(9) },
  { currency: 'EUR', ils_rate: 4.05, updated_by: ID.ownerProfile, updated_at: daysAgo(40) },
  // Never set: the unconvertible case.
  { currency: 'GBP', ils_rate: 0, updated_by: null, updated_at: day('2026-06-01') },
];

// ---- Knowledge base -----------------------------------------------------------------------

export const DEMO_DOC_CATEGORIES: readonly DocCategoryRow[] = [
  {
    slug: ID.docCategoryOperations,
    label: 'Operations',
    description: 'How the studio runs a build from first call to handover.',
    icon: null,
    sort_order: 10,
    created_at: day('2026-06-01'),
    updated_at: day('2026-06-01'),
  },
  {
    slug: ID.docCategoryServices,
    label: 'Services',
    description: 'What we sell, what each tier includes and what it does not.',
    icon: null,
    sort_order: 20,
    created_at: day('2026-06-01'),
    updated_at: day('2026-06-01'),
  },
  {
    slug: ID.docCategoryLegal,
    label: 'Legal & finance',
    description: 'Contracts, invoicing and the money rules we keep.',
    icon: null,
    sort_order: 30,
    created_at: day('2026-06-01'),
    updated_at: day('2026-06-01'),
  },
];

function doc(n: number, title: string, slug: string, category: string, content: string): DocRow {
  return {
    id: demoId(`m0${n}`),
    title,
    slug,
    category,
    content,
    icon: null,
    sort_order: n,
    is_archived: n === 6,
    created_by: ID.ownerProfile,
    created_at: day('2026-06-01'),
    updated_at: daysAgo(n),
  };
}

export const DEMO_DOCS: readonly DocRow[] = [
  doc(1, 'Kickoff checklist', 'kickoff-checklist', ID.docCategoryOperations,
    '# Kickoff checklist\n\n- Signed brief open on screen\n- Repository created and bound\n- First plan review booked\n'),
  doc(2, 'Handover day', 'handover-day', ID.docCategoryOperations,
    '# Handover day\n\nAccounts move into the client’s name, the runbook is walked through, and the retainer starts.\n'),
  doc(3, 'What the website base includes', 'website-base', ID.docCategoryServices,
    '# What the website base includes\n\nUp to eight pages, two languages, the contact form and the legal pages.\n'),
  doc(4, 'Retainer scope', 'retainer-scope', ID.docCategoryServices,
    '# Retainer scope\n\nHosting, updates, small content changes and one check-in call a month.\n'),
  doc(5, 'Invoicing rhythm', 'invoicing-rhythm', ID.docCategoryLegal,
    '# Invoicing rhythm\n\nSetup in thirds; retainers invoiced on the 1st and due on the agreed day.\n'),
  doc(6, 'Old contract template notes', 'old-contract-notes', ID.docCategoryLegal,
    '# Old contract template notes\n\nKept for reference; the signing rail replaced this template.\n'),
];

// ---- Reference -----------------------------------------------------------------------------

const REF_AT = day('2026-06-01');

export const DEMO_PRICING_TIERS: readonly PricingTierRow[] = [
  {
    id: demoId('n01'),
    name: 'Website base',
    setup: 'from ₪18,000',
    monthly: '₪1,200 a month',
    summary: 'A fast, bilingual site for a business that needs to be found and trusted.',
    features: ['Up to eight pages', 'Two languages', 'Contact form', 'Legal pages'],
    sort_order: 10,
    created_at: REF_AT,
    updated_at: REF_AT,
  },
  {
    id: demoId('n02'),
    name: 'Website + the systems behind it',
    setup: 'from ₪45,000',
    monthly: 'from ₪2,800 a month',
    summary: 'The site plus ordering, bookings or a dashboard the business runs on.',
    features: ['Everything in the base', 'Ordering or bookings', 'Owner dashboard', 'Integrations'],
    sort_order: 20,
    created_at: REF_AT,
    updated_at: REF_AT,
  },
];

function addOn(n: number, name: string, band: 'low' | 'high', prices: { label: string; value: string }[], note: string | null, sort: number): PricingAddOnRow {
  return { id: demoId(`n0${n}`), name, prices, note, band, sort_order: sort, created_at: REF_AT, updated_at: REF_AT };
}

export const DEMO_PRICING_ADD_ONS: readonly PricingAddOnRow[] = [
  addOn(3, 'Extra language', 'low', [{ label: 'Setup', value: '₪3,500' }], 'Writer not included.', 10),
  addOn(4, 'Newsletter sign-up', 'low', [{ label: 'Setup', value: '₪1,200' }], null, 20),
  addOn(5, 'Online bookings', 'high', [
    { label: 'Setup', value: '₪4,200' },
    { label: 'Monthly', value: '₪450' },
  ], 'Needs the signing rail: it moves the retainer.', 30),
  addOn(6, 'Kitchen display', 'high', [
    { label: 'Setup', value: 'Custom' },
    { label: 'Hardware', value: 'Paid upfront' },
  ], null, 40),
];

export const DEMO_PRICING_TERMS: readonly PricingTermRow[] = [
  { id: demoId('n07'), body: 'Setup is paid in thirds: on signing, on approving the design, on launch.', sort_order: 10, created_at: REF_AT, updated_at: REF_AT },
  { id: demoId('n08'), body: 'Hardware is paid upfront, before the order goes in.', sort_order: 20, created_at: REF_AT, updated_at: REF_AT },
  { id: demoId('n09'), body: 'Work pauses when an invoice is more than three days late.', sort_order: 30, created_at: REF_AT, updated_at: REF_AT },
  { id: demoId('n10'), body: 'Accounts are in the client’s name at launch.', sort_order: 40, created_at: REF_AT, updated_at: REF_AT },
];

function stack(n: number, name: string, tools: string[]): TechStackCategoryRow {
  return { id: demoId(`p0${n}`), name, tools, sort_order: n * 10, created_at: REF_AT, updated_at: REF_AT };
}

export const DEMO_TECH_STACK: readonly TechStackCategoryRow[] = [
  stack(1, 'Front end', ['TypeScript', 'React', 'Tailwind CSS']),
  stack(2, 'Back end', ['Supabase', 'PostgreSQL', 'Edge functions']),
  stack(3, 'Hosting', ['Static hosting', 'CDN']),
  stack(4, 'Analytics', ['Plausible']),
  stack(5, 'Tooling', ['Vite', 'Vitest', 'Playwright', 'Claude Code']),
];

// ---- Audit log -------------------------------------------------------------------------------

interface AuditSeed {
  readonly action: PlimAuditLogRow['action'];
  readonly table: string;
  readonly pk: string;
  readonly diff: AuditDiff;
  readonly byCm?: boolean;
}

const change = (old: Json, next: Json) => ({ old, new: next });
const redacted = { redacted: true } as const;

const AUDIT_SEEDS: readonly AuditSeed[] = [
  { action: 'update', table: 'clients', pk: ID.clientRetainer, diff: { payment_2_paid: change(false, true) } },
  {
    action: 'insert',
    table: 'client_interactions',
    pk: ID.interactionDelivery1,
    byCm: true,
    diff: {
      id: change(null, ID.interactionDelivery1),
      client_id: change(null, ID.clientDelivery),
      actor_id: change(null, ID.cmProfile),
      kind: change(null, 'email'),
      summary: change(null, 'Sent the draft menu page; waiting on the new opening hours.'),
    },
  },
  { action: 'update', table: 'exchange_rates', pk: 'USD', diff: { ils_rate: change(3.68, 3.72) } },
  {
    action: 'insert',
    table: 'retainer_payments',
    pk: demoId('r01'),
    diff: {
      id: change(null, demoId('r01')),
      client_id: change(null, ID.clientRetainer),
      amount: change(null, 2400),
      period_month: change(null, '2026-05-01'),
    },
  },
  { action: 'update', table: 'docs', pk: demoId('m04'), diff: { content: redacted } },
  {
    action: 'update',
    table: 'projects',
    pk: demoId('b9'),
    diff: { status: change('active', 'launched'), launched_at: change(null, day('2026-05-18')) },
  },
  {
    action: 'update',
    table: 'briefs',
    pk: ID.briefPlanning,
    byCm: true,
    diff: { status: change('draft', 'signed'), data: redacted },
  },
  { action: 'update', table: 'costs', pk: demoId('k01'), diff: { amount: change(200, 240) } },
  { action: 'update', table: 'profiles', pk: ID.cmProfile, diff: { role: change('dev', 'cm') } },
  {
    action: 'insert',
    table: 'clients',
    pk: demoId('j9'),
    diff: {
      id: change(null, demoId('j9')),
      business_name: change(null, 'Harbour Lane Florist'),
      stage: change(null, 'lead'),
      currency: change(null, 'ILS'),
    },
  },
  { action: 'update', table: 'clients', pk: ID.clientRetainer, diff: { stage: change('in_delivery', 'launched') } },
  {
    action: 'delete',
    table: 'pricing_add_ons',
    pk: demoId('n19'),
    diff: { id: change(demoId('n19'), null), name: change('Print menu design', null), band: change('low', null) },
  },
  { action: 'update', table: 'exchange_rates', pk: 'EUR', diff: { ils_rate: change(4.0, 4.05) } },
  {
    action: 'insert',
    table: 'docs',
    pk: demoId('m05'),
    diff: {
      id: change(null, demoId('m05')),
      title: change(null, 'Invoicing rhythm'),
      slug: change(null, 'invoicing-rhythm'),
      category: change(null, ID.docCategoryLegal),
      content: redacted,
    },
  },
  {
    action: 'update',
    table: 'pricing_tiers',
    pk: demoId('n01'),
    diff: { monthly: change('₪1,100 a month', '₪1,200 a month') },
  },
  {
    action: 'update',
    table: 'clients',
    pk: ID.clientDelivery,
    diff: { last_contacted_at: change(daysAgo(30), daysAgo(24)) },
  },
  {
    action: 'insert',
    table: 'costs',
    pk: demoId('k08'),
    diff: {
      id: change(null, demoId('k08')),
      name: change(null, 'Translation agency'),
      currency: change(null, 'EUR'),
      billing_cycle: change(null, 'per_use'),
      status: change(null, 'pending'),
    },
  },
  {
    action: 'update',
    table: 'qa_reports',
    pk: ID.qaReleaseRun2,
    diff: { verdict: change('BLOCKED', 'PASS'), raw_markdown: redacted, findings: redacted },
  },
  { action: 'update', table: 'docs', pk: demoId('m06'), diff: { is_archived: change(false, true) } },
  {
    action: 'update',
    table: 'tech_stack_categories',
    pk: demoId('p05'),
    diff: {
      tools: change(['Vite', 'Vitest', 'Playwright'], ['Vite', 'Vitest', 'Playwright', 'Claude Code']),
    },
  },
];

// Row i is dated i × 1.5 + 1 days ago, so the log reads as recent and newest first.
export const DEMO_AUDIT_LOG: readonly PlimAuditLogRow[] = AUDIT_SEEDS.map((seed, index) => {
  const at = daysAgo(index * 1.5 + 1);
  return {
    id: demoId(String(700 + index)),
    at,
    actor_id: seed.byCm ? ID.cmProfile : ID.ownerProfile,
    actor_role: seed.byCm ? 'cm' : 'owner',
    actor_email: seed.byCm ? DEMO_CM_EMAIL : DEMO_OWNER_EMAIL,
    action: seed.action,
    table_name: seed.table,
    row_pk: seed.pk,
    diff: seed.diff,
    created_at: at,
  };
});
