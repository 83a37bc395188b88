import type { AppRole } from './pipeline';
import type { GateCode } from './codes';

// Narrow views of the rows the gate reads. Four share their names with the
// full row types of the backend seam and hold a subset of their fields, so a
// full row can be given wherever one of these is expected.

export interface ProjectGateRow {
  readonly id: string;
  readonly slug: string;
  readonly stage: number;
  readonly status: 'active' | 'on_hold' | 'launched' | 'archived';
  readonly plan_approved_at: string | null;
  readonly plan_url: string | null;
  readonly permission_asks_surfaced_at: string | null;
  readonly v1_verified_at: string | null;
  readonly v1_verified_note: string | null;
  readonly launched_at: string | null;
}

/** The project's one brief with status `signed`. */
export interface SignedBriefRow {
  readonly id: string;
  readonly version: string;
  /** The lint frozen at signing. */
  readonly lint_verdict: 'PASS' | 'FAIL';
  readonly lint_findings: readonly unknown[] | null;
  readonly spec_version: string;
  readonly spec_sha: string;
}

export interface SpecRegistryRow {
  readonly spec_sha: string;
  readonly spec_version: string;
}

/** The project's signed agreement: at most one exists, so existence is the whole test. */
export interface SignedAgreementRow {
  readonly id: string;
  readonly version: number;
}

/** The newest owner-recorded paper-signature attestation. */
export interface PaperAttestationRow {
  readonly id: string;
  readonly note: string;
}

export interface InternalTestItem {
  readonly key?: string | null;
  readonly claimed?: boolean | null;
  readonly evidence?: string | null;
}

/** The internal-test run with the highest `run_number`. */
export interface InternalTestRow {
  readonly id: string;
  readonly run_number: number;
  readonly items: readonly InternalTestItem[] | null;
  readonly raw_markdown: string | null;
  readonly commit_sha: string | null;
  readonly status: 'real' | 'hollow' | 'stale';
}

/** The QA run with the highest `run_number`. */
export interface QaReportRow {
  readonly id: string;
  readonly run_number: number;
  readonly verdict: 'PASS' | 'BLOCKED' | 'BOUNCED' | 'ABORTED';
  readonly blockers_open: number;
  readonly internal_test_id: string | null;
}

/** The release handoff with the highest `version`. */
export interface ReleaseHandoffRow {
  readonly id: string;
  readonly version: number;
  readonly status: 'imported' | 'submitted' | 'accepted';
}

/**
 * Everything a prediction reads. The versioned evidence families enter as
 * their latest row only, as the backend reads them, so a passing run 1 cannot
 * carry a failing run 2 through the gate.
 */
export interface GateEvidence {
  /** False only when there is no session at all; absent means signed in. */
  readonly authenticated?: boolean;
  /** The caller's pipeline role; null for a partner, an inactive profile or no session. */
  readonly role: AppRole | null;
  readonly project: ProjectGateRow | null;
  readonly signedBrief: SignedBriefRow | null;
  readonly specRegistry: readonly SpecRegistryRow[];
  readonly latestInternalTest: InternalTestRow | null;
  readonly latestQaReport: QaReportRow | null;
  readonly latestReleaseHandoff: ReleaseHandoffRow | null;
  readonly signedAgreement: SignedAgreementRow | null;
  readonly paperAttestation: PaperAttestationRow | null;
  /** The note typed so far; only bounces require one. */
  readonly note: string | null;
}

/** One renderable condition of a gate checklist. */
export interface GateCheck {
  readonly code: GateCode;
  readonly label: string;
  readonly ok: boolean;
}

/** The least length of an internal-test body that is not hollow. */
export const MIN_INTERNAL_TEST_BODY_CHARS = 400;

/** The eight floor items every internal-test run must prove; the backend's `internal_test_floor_keys()`. */
export const INTERNAL_TEST_FLOOR_KEYS = [
  'build_green',
  'forms_exercised',
  'locales_rtl',
  'unit_tests_logic',
  'consent_both_ways',
  'auth_incognito',
  'lighthouse_local',
  'evidence_recorded',
] as const;

export type InternalTestFloorKey = (typeof INTERNAL_TEST_FLOOR_KEYS)[number];

function blank(text: string | null | undefined): boolean {
  return text == null || text.trim() === '';
}

/** Character count as the backend's `length()` sees it: code points, not UTF-16 units. */
function charLength(text: string): number {
  return Array.from(text).length;
}

/** The floor keys, in floor order, that no item of the run proves (claimed exactly true, with non-blank evidence). */
export function unprovenFloorKeys(run: Pick<InternalTestRow, 'items'>): InternalTestFloorKey[] {
  const items = Array.isArray(run.items) ? run.items : [];
  return INTERNAL_TEST_FLOOR_KEYS.filter(
    (key) => !items.some((item) => item != null && item.key === key && item.claimed === true && !blank(item.evidence)),
  );
}

export function isInternalTestHollow(
  run: Pick<InternalTestRow, 'items' | 'raw_markdown' | 'commit_sha' | 'status'>,
): boolean {
  return (
    run.status === 'hollow' ||
    blank(run.commit_sha) ||
    charLength(run.raw_markdown ?? '') < MIN_INTERNAL_TEST_BODY_CHARS ||
    unprovenFloorKeys(run).length > 0
  );
}

interface CheckSpec {
  readonly code: GateCode;
  readonly label: string;
  readonly holds: (e: GateEvidence) => boolean;
}

// Each condition stands alone so a screen can draw every one, not only the
// first failure; a condition on a missing row is false.
const STAGE_CHECKS: Readonly<Record<number, readonly CheckSpec[]>> = {
  2: [
    { code: 'GATE_BRIEF_UNSIGNED', label: 'A signed brief exists', holds: (e) => e.signedBrief != null },
    {
      code: 'GATE_BRIEF_LINT_FAILED',
      label: 'Its frozen lint is a clean PASS',
      holds: (e) =>
        e.signedBrief != null &&
        e.signedBrief.lint_verdict === 'PASS' &&
        (e.signedBrief.lint_findings == null || e.signedBrief.lint_findings.length === 0),
    },
    {
      code: 'GATE_SPEC_UNREGISTERED',
      label: 'Its brief spec is registered',
      holds: (e) => registryRowOf(e) != null,
    },
    {
      code: 'GATE_SPEC_VERSION_MISMATCH',
      label: 'The registered spec version matches',
      holds: (e) => {
        const reg = registryRowOf(e);
        return reg != null && reg.spec_version === e.signedBrief?.spec_version;
      },
    },
  ],
  3: [
    {
      code: 'GATE_NO_SIGNED_AGREEMENT',
      label: 'A signed client agreement (or recorded paper attestation) exists',
      holds: (e) => e.signedAgreement != null || e.paperAttestation != null,
    },
    {
      code: 'GATE_PLAN_NOT_APPROVED',
      label: 'The plan is approved and linked',
      holds: (e) => e.project != null && !blank(e.project.plan_approved_at) && !blank(e.project.plan_url),
    },
    {
      code: 'GATE_PERMISSION_ASKS_NOT_SURFACED',
      label: 'The permission asks are surfaced',
      holds: (e) => e.project != null && !blank(e.project.permission_asks_surfaced_at),
    },
  ],
  4: [
    {
      code: 'GATE_V1_NOT_VERIFIED',
      label: 'V1 is machine-verified, with a note',
      holds: (e) => e.project != null && !blank(e.project.v1_verified_at) && !blank(e.project.v1_verified_note),
    },
  ],
  5: [
    {
      code: 'GATE_NO_INTERNAL_TEST',
      label: 'An INTERNAL-TEST.md run is imported',
      holds: (e) => e.latestInternalTest != null,
    },
    {
      code: 'GATE_INTERNAL_TEST_STALE',
      label: 'The latest run is not stale',
      holds: (e) => e.latestInternalTest != null && e.latestInternalTest.status !== 'stale',
    },
    {
      code: 'GATE_INTERNAL_TEST_HOLLOW',
      label: 'All 8 floor items are claimed with evidence',
      holds: (e) => e.latestInternalTest != null && !isInternalTestHollow(e.latestInternalTest),
    },
  ],
  6: [
    { code: 'GATE_NO_QA_REPORT', label: 'A QA-REPORT.md run is imported', holds: (e) => e.latestQaReport != null },
    {
      code: 'GATE_QA_BLOCKED',
      label: 'Zero open blockers',
      holds: (e) => e.latestQaReport != null && e.latestQaReport.blockers_open === 0,
    },
    {
      code: 'GATE_QA_NOT_PASS',
      label: 'The latest QA verdict is PASS',
      holds: (e) => e.latestQaReport != null && e.latestQaReport.verdict === 'PASS',
    },
    {
      code: 'GATE_QA_INTERNAL_TEST_MISSING',
      label: 'The QA run is linked to an internal test',
      holds: (e) => e.latestQaReport != null && e.latestQaReport.internal_test_id != null,
    },
    {
      code: 'GATE_NO_RELEASE_HANDOFF',
      label: 'A RELEASE-HANDOFF.md pack is imported',
      holds: (e) => e.latestReleaseHandoff != null,
    },
    {
      code: 'GATE_HANDOFF_NOT_SUBMITTED',
      label: 'The handoff pack is submitted',
      holds: (e) =>
        e.latestReleaseHandoff != null &&
        (e.latestReleaseHandoff.status === 'submitted' || e.latestReleaseHandoff.status === 'accepted'),
    },
  ],
  7: [{ code: 'GATE_NOT_LAUNCHED', label: 'The launch go is recorded', holds: (e) => e.project != null && !blank(e.project.launched_at) }],
};

function registryRowOf(e: GateEvidence): SpecRegistryRow | null {
  const brief = e.signedBrief;
  if (brief == null) return null;
  return (e.specRegistry ?? []).find((r) => r.spec_sha === brief.spec_sha) ?? null;
}

/** Every evidence condition of a target stage, in evaluation order; none for stage 1 or outside the pipeline. */
export function gateChecks(toStage: number, evidence: GateEvidence): GateCheck[] {
  const specs = STAGE_CHECKS[toStage] ?? [];
  return specs.map((s) => ({ code: s.code, label: s.label, ok: s.holds(evidence) }));
}
