/**
 * The gate's refusal vocabulary, grouped as identity and authority, shape of
 * the request, the evidence of each target stage, and the one trigger code.
 * The list order is a grouping; evaluation order lives in `predictGate`.
 */
export const GATE_CODES = [
  'GATE_NOT_AUTHENTICATED',
  'GATE_INACTIVE',
  'GATE_ROLE',
  'GATE_STAGE_RANGE',
  'GATE_PROJECT_NOT_FOUND',
  'GATE_PROJECT_ARCHIVED',
  'GATE_NO_OP',
  'GATE_SEQUENCE',
  'GATE_BOUNCE_NOTE_REQUIRED',
  'GATE_BRIEF_UNSIGNED',
  'GATE_BRIEF_LINT_FAILED',
  'GATE_SPEC_UNREGISTERED',
  'GATE_SPEC_VERSION_MISMATCH',
  'GATE_NO_SIGNED_AGREEMENT',
  'GATE_PLAN_NOT_APPROVED',
  'GATE_PERMISSION_ASKS_NOT_SURFACED',
  'GATE_V1_NOT_VERIFIED',
  'GATE_NO_INTERNAL_TEST',
  'GATE_INTERNAL_TEST_STALE',
  'GATE_INTERNAL_TEST_HOLLOW',
  'GATE_NO_QA_REPORT',
  'GATE_QA_BLOCKED',
  'GATE_QA_NOT_PASS',
  'GATE_QA_INTERNAL_TEST_MISSING',
  'GATE_NO_RELEASE_HANDOFF',
  'GATE_HANDOFF_NOT_SUBMITTED',
  'GATE_NOT_LAUNCHED',
  'GATE_DIRECT_STAGE_WRITE',
] as const;

export type GateCode = (typeof GATE_CODES)[number];

/**
 * Short sentences used while predicting, before any call. A live refusal shows
 * the backend's own sentence, which names the specifics these leave out.
 */
export const GATE_MESSAGES: Readonly<Record<GateCode, string>> = {
  GATE_NOT_AUTHENTICATED: 'You are not signed in.',
  GATE_INACTIVE: 'Your profile is not active yet. An owner has to activate it.',
  GATE_ROLE: 'This move belongs to another role.',
  GATE_STAGE_RANGE: 'The pipeline runs from stage 1 to stage 7.',
  GATE_PROJECT_NOT_FOUND: 'That project does not exist.',
  GATE_PROJECT_ARCHIVED: 'An archived project does not move through the pipeline.',
  GATE_NO_OP: 'The project is already at that stage.',
  GATE_SEQUENCE: 'Advance one stage at a time, or bounce 2→1, 3→2, 5→4, 6→5.',
  GATE_BOUNCE_NOTE_REQUIRED: 'A bounce has to carry its reason.',
  GATE_BRIEF_UNSIGNED: 'No signed brief. Stage 1 ends when the CM signs a linted brief.',
  GATE_BRIEF_LINT_FAILED: 'The signed brief’s frozen lint is not a clean PASS.',
  GATE_SPEC_UNREGISTERED: 'The brief was authored against an unregistered brief spec.',
  GATE_SPEC_VERSION_MISMATCH: 'That spec sha is registered under a different spec version.',
  GATE_NO_SIGNED_AGREEMENT:
    'No signed client agreement. Send one for signature, or record a paper-signed attestation.',
  GATE_PLAN_NOT_APPROVED: 'No approved plan. Record the approval and the plan link.',
  GATE_PERMISSION_ASKS_NOT_SURFACED: 'The permission asks have not been surfaced.',
  GATE_V1_NOT_VERIFIED: 'V1 is not machine-verified. Record what was verified.',
  GATE_NO_INTERNAL_TEST: 'No INTERNAL-TEST.md has been imported.',
  GATE_INTERNAL_TEST_STALE: 'The latest internal test run is stale.',
  GATE_INTERNAL_TEST_HOLLOW: 'The latest internal test run does not carry a real floor.',
  GATE_NO_QA_REPORT: 'No QA-REPORT.md has been imported.',
  GATE_QA_BLOCKED: 'The latest QA run still has open blockers.',
  GATE_QA_NOT_PASS: 'The latest QA run did not pass.',
  GATE_QA_INTERNAL_TEST_MISSING: 'The QA run is not linked to an internal test run.',
  GATE_NO_RELEASE_HANDOFF: 'No RELEASE-HANDOFF.md has been imported.',
  GATE_HANDOFF_NOT_SUBMITTED: 'The handoff pack has not been submitted yet.',
  GATE_NOT_LAUNCHED: 'The launch go has not been recorded.',
  GATE_DIRECT_STAGE_WRITE: 'Stage changes only through advance_stage().',
};

export function isGateCode(value: unknown): value is GateCode {
  return typeof value === 'string' && (GATE_CODES as readonly string[]).includes(value);
}

/** The procedure's published name and its argument names: resolved by name, so part of the wire contract. */
export const ADVANCE_STAGE_FN = 'advance_stage';
export const ADVANCE_STAGE_ARGS = {
  projectId: 'p_project_id',
  toStage: 'p_to_stage',
  note: 'p_note',
} as const;

/** A gate refusal: the caller was allowed to ask and the gate said no. */
export const GATE_SQLSTATE = 'P0001';
/** The caller may not call the procedure at all; such an error carries no gate code. */
export const PERMISSION_DENIED_SQLSTATE = '42501';
