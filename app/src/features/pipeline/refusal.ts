// Reading what a stage move threw, composing the specific sentence where only
// the short one is known, and where each refused thing is produced. Pure: the
// move dialog and the Advance panel render what these answer.
import {
  GATE_CODES,
  GATE_MESSAGES,
  parseGateError,
  unprovenFloorKeys,
  type AppRole,
  type GateCode,
  type GateEvidence,
} from '@/lib/gates';
import { counted } from '@/lib/format';
import { joinRoleLabels, moveRoles, stageLabel } from './model';
import type { AttestationId } from './attestations';

export interface Refusal {
  /** The raw token, even one this build does not know. */
  readonly code: string;
  readonly knownCode: GateCode | null;
  readonly sentence: string;
  /** The sentence came off the wire rather than from this build's short table. */
  readonly fromDatabase: boolean;
  readonly evidenceLine: string | null;
  readonly hint: string | null;
  readonly sqlState: string | null;
  readonly toStage: number;
}

export interface BackendFailure {
  readonly message: string;
}

export type AdvanceFailure =
  | { readonly kind: 'gate'; readonly refusal: Refusal }
  | { readonly kind: 'other'; readonly failure: BackendFailure };

export interface RefusalContext {
  readonly toStage: number;
  readonly fromStage: number;
  readonly evidence: GateEvidence | null;
  readonly roleLabel: (role: AppRole) => string;
}

export const NO_ANSWER_MESSAGE = 'The backend did not answer. Nothing moved.';

function failureMessage(error: unknown): string {
  if (typeof error === 'object' && error !== null) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message.trim() !== '') return message;
    return NO_ANSWER_MESSAGE;
  }
  if (typeof error === 'string' && error.trim() !== '') return error;
  return NO_ANSWER_MESSAGE;
}

function charCount(text: string): number {
  return Array.from(text).length;
}

function blank(text: string | null | undefined): boolean {
  return text == null || text.trim() === '';
}

/** The sentence the backend's gate would have written for a code, from the rows the screen read; null when they are not there. */
export function composedSentence(code: GateCode, context: RefusalContext): string | null {
  const { toStage: to, fromStage: from, evidence: e } = context;
  const brief = e?.signedBrief ?? null;
  const project = e?.project ?? null;
  const run = e?.latestInternalTest ?? null;
  const qa = e?.latestQaReport ?? null;
  const handoff = e?.latestReleaseHandoff ?? null;
  switch (code) {
    case 'GATE_ROLE': {
      const actor = e?.role ? context.roleLabel(e.role) : 'signed-out caller';
      const roles = joinRoleLabels(moveRoles(from, to).map(context.roleLabel));
      return `a ${actor} may not move a project from stage ${from} to stage ${to} — that move belongs to ${roles}.`;
    }
    case 'GATE_NO_OP':
      return `the project is already at stage ${to} — a transition has to move.`;
    case 'GATE_SEQUENCE':
      return `${from} -> ${to} is not a legal move — advance one stage at a time, or bounce 2 to 1, 3 to 2, 5 to 4, 6 to 5.`;
    case 'GATE_BOUNCE_NOTE_REQUIRED':
      return `a bounce from ${from} to ${to} must carry its reason — docs/11 §2 logs it as a brief defect.`;
    case 'GATE_PROJECT_ARCHIVED':
      return `${project?.slug || 'this project'} is archived — an archived project does not move through the pipeline.`;
    case 'GATE_BRIEF_LINT_FAILED':
      if (!brief) return null;
      return `brief ${brief.version} is signed but its frozen lint is ${brief.lint_verdict} with ${counted(brief.lint_findings?.length ?? 0, 'finding')}.`;
    case 'GATE_SPEC_UNREGISTERED':
      if (!brief) return null;
      return `brief ${brief.version} was authored against an unregistered brief spec (sha ${brief.spec_sha.slice(0, 12)}).`;
    case 'GATE_SPEC_VERSION_MISMATCH': {
      if (!brief) return null;
      const registered = e?.specRegistry.find((r) => r.spec_sha === brief.spec_sha)?.spec_version ?? 'unknown';
      return `brief ${brief.version} claims spec ${brief.spec_version}, but that sha is registered as spec ${registered}.`;
    }
    case 'GATE_PLAN_NOT_APPROVED':
      if (!project || blank(project.plan_approved_at) || !blank(project.plan_url)) return null;
      return 'the plan is recorded as approved but carries no link — the stage-3 gate reads `plan_url` and refuses a blank one.';
    case 'GATE_V1_NOT_VERIFIED':
      if (!project || blank(project.v1_verified_at) || !blank(project.v1_verified_note)) return null;
      return 'V1 is marked verified with no note — record what was machine-verified, never "looks good".';
    case 'GATE_INTERNAL_TEST_STALE':
      if (!run) return null;
      return `internal test run ${run.run_number} is stale — re-run the floor against the submitted commit and import it as a new run.`;
    case 'GATE_INTERNAL_TEST_HOLLOW': {
      if (!run) return null;
      const unproven = unprovenFloorKeys(run);
      return (
        `internal test run ${run.run_number} does not carry a real floor — status ${run.status}, ` +
        `commit ${blank(run.commit_sha) ? 'none' : run.commit_sha}, ${charCount(run.raw_markdown ?? '')} chars, ` +
        `unproven items: ${unproven.length > 0 ? unproven.join(', ') : 'none'}.`
      );
    }
    case 'GATE_QA_BLOCKED':
      if (!qa) return null;
      return `QA run ${qa.run_number} still has ${qa.blockers_open} open blocker(s) — zero blockers is the Stage 5 gate.`;
    case 'GATE_QA_NOT_PASS':
      if (!qa) return null;
      return `QA run ${qa.run_number} came back ${qa.verdict} — only PASS opens Stage 6.`;
    case 'GATE_QA_INTERNAL_TEST_MISSING':
      if (!qa) return null;
      return `QA run ${qa.run_number} is not linked to an internal test run — the bot grades a submission it can trace.`;
    case 'GATE_HANDOFF_NOT_SUBMITTED':
      if (!handoff) return null;
      return `handoff pack v${handoff.version} is ${handoff.status} — the developer has to submit it before the Release Manager can act on it.`;
    default:
      return null;
  }
}

/** One line of what the screen last read, or null when it read nothing of the kind. */
export function evidenceLine(evidence: GateEvidence | null | undefined): string | null {
  if (!evidence) return null;
  const parts: string[] = [];
  const { signedBrief: brief, latestInternalTest: run, latestQaReport: qa, latestReleaseHandoff: handoff } = evidence;
  if (brief) parts.push(`brief ${brief.version} ${brief.lint_verdict}`);
  if (run) parts.push(`internal test run ${run.run_number} ${run.status}`);
  if (qa) parts.push(`QA run ${qa.run_number} ${qa.verdict}, ${qa.blockers_open} open`);
  if (handoff) parts.push(`handoff v${handoff.version} ${handoff.status}`);
  return parts.length > 0 ? parts.join(' · ') : null;
}

export function readAdvanceFailure(error: unknown, context: RefusalContext): AdvanceFailure {
  const parsed = parseGateError(error);
  if (!parsed) return { kind: 'other', failure: { message: failureMessage(error) } };
  const known = parsed.knownCode;
  const generic = known ? GATE_MESSAGES[known] : null;
  // A demo refusal built from a code alone carries exactly the short sentence.
  const fromDatabase = !(GATE_CODES as readonly string[]).includes(parsed.code) || parsed.message.trim() !== generic;
  const sentence = fromDatabase
    ? parsed.message
    : ((known ? composedSentence(known, context) : null) ?? parsed.message);
  return {
    kind: 'gate',
    refusal: {
      code: parsed.code,
      knownCode: known,
      sentence,
      fromDatabase,
      evidenceLine: evidenceLine(context.evidence),
      hint: parsed.hint,
      sqlState: parsed.sqlState,
      toStage: context.toStage,
    },
  };
}

export function refusalHeadline(refusal: Pick<Refusal, 'toStage'>): string {
  return `Stage ${refusal.toStage} refused`;
}

export function refusalStageLabel(refusal: Pick<Refusal, 'toStage'>): string {
  return stageLabel(refusal.toStage);
}

// ---- Remedies ---------------------------------------------------------------

export type RemedyKind = 'brief' | 'evidence' | 'attestation' | 'agreement' | 'law';

export interface Remedy {
  readonly kind: RemedyKind;
  /** The imperative text of the link. */
  readonly action: string;
  /** The route path where the missing thing is produced; null when a person records it on the project screen. */
  readonly href: ((projectId: string) => string) | null;
  readonly attestation?: AttestationId;
}

// The Contract tab of the project, its agreement section in view.
const agreementSection = (id: string) => `/projects/${id}?focus=agreement`;
const briefPage = (id: string) => `/projects/${id}/brief`;
const evidencePage = (id: string) => `/evidence/${id}`;
const briefStandard = () => '/library/docs/12-brief-standard.md';

const evidence = (action: string): Remedy => ({ kind: 'evidence', action, href: evidencePage });
const attest = (action: string, attestation: AttestationId): Remedy => ({
  kind: 'attestation',
  action,
  href: null,
  attestation,
});

export const GATE_REMEDIES: Readonly<Partial<Record<GateCode, Remedy>>> = {
  GATE_NO_SIGNED_AGREEMENT: {
    kind: 'agreement',
    action: 'Send the agreement for signature, or record a paper attestation',
    href: agreementSection,
  },
  GATE_BRIEF_UNSIGNED: { kind: 'brief', action: 'Open the brief and sign it', href: briefPage },
  GATE_BRIEF_LINT_FAILED: { kind: 'brief', action: 'Amend the brief until the lint is a clean PASS', href: briefPage },
  GATE_SPEC_UNREGISTERED: { kind: 'law', action: 'Ask the owner to register this brief spec', href: briefStandard },
  GATE_SPEC_VERSION_MISMATCH: {
    kind: 'law',
    action: 'Ask the owner to reconcile the registered spec version',
    href: briefStandard,
  },
  GATE_PLAN_NOT_APPROVED: attest('Record the plan approval and its link', 'plan'),
  GATE_PERMISSION_ASKS_NOT_SURFACED: attest('Record that the permission asks are on the table', 'permission-asks'),
  GATE_V1_NOT_VERIFIED: attest('Record what was machine-verified', 'v1'),
  GATE_NO_INTERNAL_TEST: evidence('Import INTERNAL-TEST.md'),
  GATE_INTERNAL_TEST_STALE: evidence('Re-run the floor and import the new run'),
  GATE_INTERNAL_TEST_HOLLOW: evidence('Import a run whose 8 floor items carry evidence'),
  GATE_NO_QA_REPORT: evidence('Import QA-REPORT.md'),
  GATE_QA_BLOCKED: evidence('Fix the blockers, re-run tr-qa, import the new run'),
  GATE_QA_NOT_PASS: evidence('Re-run tr-qa until the verdict is PASS'),
  GATE_QA_INTERNAL_TEST_MISSING: evidence('Import the internal test run the QA report grades'),
  GATE_NO_RELEASE_HANDOFF: evidence('Import RELEASE-HANDOFF.md'),
  GATE_HANDOFF_NOT_SUBMITTED: evidence('Submit the handoff pack'),
  GATE_NOT_LAUNCHED: attest('Record the launch go', 'launch'),
};

export function remedyFor(code: string | null | undefined): Remedy | null {
  if (code == null) return null;
  return (GATE_REMEDIES as Record<string, Remedy | undefined>)[code] ?? null;
}
