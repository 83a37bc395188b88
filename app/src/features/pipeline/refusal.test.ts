// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  GATE_CODES,
  GATE_MESSAGES,
  INTERNAL_TEST_FLOOR_KEYS,
  gateChecks,
  type GateCode,
  type GateEvidence,
  type ProjectGateRow,
} from '@/lib/gates';
import { ROLE_LABELS } from '@/lib/roles';
import {
  GATE_REMEDIES,
  composedSentence,
  evidenceLine,
  readAdvanceFailure,
  refusalHeadline,
  refusalStageLabel,
  remedyFor,
  type RefusalContext,
} from './refusal';

const project: ProjectGateRow = {
  id: 'p1',
  slug: 'olive-row',
  stage: 5,
  status: 'active',
  plan_approved_at: null,
  plan_url: null,
  permission_asks_surfaced_at: null,
  v1_verified_at: null,
  v1_verified_note: null,
  launched_at: null,
};

const evidence: GateEvidence = {
  role: 'qa',
  project,
  signedBrief: {
    id: 'b1',
    version: '1.0',
    lint_verdict: 'FAIL',
    lint_findings: [{}, {}],
    spec_version: '2.1',
    spec_sha: 'abcdef0123456789abcdef',
  },
  specRegistry: [{ spec_sha: 'abcdef0123456789abcdef', spec_version: '2.0' }],
  latestInternalTest: {
    id: 'it2',
    run_number: 2,
    items: [{ key: 'build_green', claimed: true, evidence: 'ci #12' }],
    raw_markdown: 'short',
    commit_sha: null,
    status: 'hollow',
  },
  latestQaReport: { id: 'qa3', run_number: 3, verdict: 'BLOCKED', blockers_open: 2, internal_test_id: null },
  latestReleaseHandoff: { id: 'h1', version: 1, status: 'imported' },
  signedAgreement: null,
  paperAttestation: null,
  note: null,
};

const ctx = (over: Partial<RefusalContext> = {}): RefusalContext => ({
  toStage: 6,
  fromStage: 5,
  evidence,
  roleLabel: (r) => ROLE_LABELS[r],
  ...over,
});

const backendError = (message: string, extra: Record<string, unknown> = {}) => ({ message, code: 'P0001', ...extra });

describe('readAdvanceFailure', () => {
  it('keeps a backend sentence verbatim, with its hint and state', () => {
    const f = readAdvanceFailure(
      backendError('GATE_QA_BLOCKED: QA run 3 of olive-row has 2 blockers open.', { hint: 'Fix them.' }),
      ctx(),
    );
    expect(f).toEqual({
      kind: 'gate',
      refusal: {
        code: 'GATE_QA_BLOCKED',
        knownCode: 'GATE_QA_BLOCKED',
        sentence: 'QA run 3 of olive-row has 2 blockers open.',
        fromDatabase: true,
        evidenceLine: 'brief 1.0 FAIL · internal test run 2 hollow · QA run 3 BLOCKED, 2 open · handoff v1 imported',
        hint: 'Fix them.',
        sqlState: 'P0001',
        toStage: 6,
      },
    });
  });

  it('treats the short sentence as not from the backend and composes the specific one', () => {
    const f = readAdvanceFailure(backendError(`GATE_QA_BLOCKED: ${GATE_MESSAGES.GATE_QA_BLOCKED}`), ctx());
    expect(f.kind === 'gate' && f.refusal).toMatchObject({
      fromDatabase: false,
      sentence: 'QA run 3 still has 2 open blocker(s) — zero blockers is the Stage 5 gate.',
    });
  });

  it('falls back to the parsed sentence when the evidence cannot compose one', () => {
    const f = readAdvanceFailure(
      `GATE_QA_BLOCKED: ${GATE_MESSAGES.GATE_QA_BLOCKED}`,
      ctx({ evidence: { ...evidence, latestQaReport: null } }),
    );
    expect(f.kind === 'gate' && f.refusal.sentence).toBe(GATE_MESSAGES.GATE_QA_BLOCKED);
  });

  it('keeps an unknown code raw, its sentence from the backend, with no remedy', () => {
    const f = readAdvanceFailure(backendError('GATE_MOON_PHASE: the moon is wrong.'), ctx({ evidence: null }));
    expect(f.kind === 'gate' && f.refusal).toMatchObject({
      code: 'GATE_MOON_PHASE',
      knownCode: null,
      sentence: 'the moon is wrong.',
      fromDatabase: true,
      evidenceLine: null,
    });
    expect(remedyFor('GATE_MOON_PHASE')).toBeNull();
  });

  it.each<[string, unknown, string]>([
    ['an error without a message', new Error(''), 'The backend did not answer. Nothing moved.'],
    ['nothing at all', undefined, 'The backend did not answer. Nothing moved.'],
    ['blank text', '   ', 'The backend did not answer. Nothing moved.'],
    ['a network failure', new TypeError('fetch failed'), 'fetch failed'],
    ['plain text', 'socket hang up', 'socket hang up'],
    [
      'a privilege refusal (42501) carries no gate code',
      { code: '42501', message: 'permission denied for function advance_stage' },
      'permission denied for function advance_stage',
    ],
  ])('reads %s as "other"', (_, error, message) => {
    expect(readAdvanceFailure(error, ctx())).toEqual({ kind: 'other', failure: { message } });
  });

  it('names the refused stage', () => {
    expect(refusalHeadline({ toStage: 6 })).toBe('Stage 6 refused');
    expect(refusalStageLabel({ toStage: 6 })).toBe('6 · Release');
  });
});

describe('composed sentences', () => {
  const withProject = (over: Partial<typeof project>): GateEvidence => ({ ...evidence, project: { ...project, ...over } });
  it.each<[GateCode, Partial<RefusalContext>, string | null]>([
    [
      'GATE_ROLE',
      {},
      'a QA may not move a project from stage 5 to stage 6 — that move belongs to Owner or Release Manager.',
    ],
    [
      'GATE_ROLE',
      { evidence: { ...evidence, role: null } },
      'a signed-out caller may not move a project from stage 5 to stage 6 — that move belongs to Owner or Release Manager.',
    ],
    ['GATE_NO_OP', { toStage: 5 }, 'the project is already at stage 5 — a transition has to move.'],
    [
      'GATE_SEQUENCE',
      { toStage: 7 },
      '5 -> 7 is not a legal move — advance one stage at a time, or bounce 2 to 1, 3 to 2, 5 to 4, 6 to 5.',
    ],
    [
      'GATE_BOUNCE_NOTE_REQUIRED',
      { toStage: 4 },
      'a bounce from 5 to 4 must carry its reason — docs/11 §2 logs it as a brief defect.',
    ],
    [
      'GATE_PROJECT_ARCHIVED',
      {},
      'olive-row is archived — an archived project does not move through the pipeline.',
    ],
    [
      'GATE_PROJECT_ARCHIVED',
      { evidence: null },
      'this project is archived — an archived project does not move through the pipeline.',
    ],
    ['GATE_BRIEF_LINT_FAILED', {}, 'brief 1.0 is signed but its frozen lint is FAIL with 2 findings.'],
    [
      'GATE_SPEC_UNREGISTERED',
      {},
      'brief 1.0 was authored against an unregistered brief spec (sha abcdef012345).',
    ],
    [
      'GATE_SPEC_VERSION_MISMATCH',
      {},
      'brief 1.0 claims spec 2.1, but that sha is registered as spec 2.0.',
    ],
    [
      'GATE_SPEC_VERSION_MISMATCH',
      { evidence: { ...evidence, specRegistry: [] } },
      'brief 1.0 claims spec 2.1, but that sha is registered as spec unknown.',
    ],
    [
      'GATE_PLAN_NOT_APPROVED',
      { evidence: withProject({ plan_approved_at: '2026-01-01T00:00:00Z', plan_url: ' ' }) },
      'the plan is recorded as approved but carries no link — the stage-3 gate reads `plan_url` and refuses a blank one.',
    ],
    ['GATE_PLAN_NOT_APPROVED', {}, null],
    [
      'GATE_V1_NOT_VERIFIED',
      { evidence: withProject({ v1_verified_at: '2026-01-01T00:00:00Z', v1_verified_note: null }) },
      'V1 is marked verified with no note — record what was machine-verified, never "looks good".',
    ],
    ['GATE_V1_NOT_VERIFIED', {}, null],
    [
      'GATE_INTERNAL_TEST_STALE',
      {},
      'internal test run 2 is stale — re-run the floor against the submitted commit and import it as a new run.',
    ],
    [
      'GATE_INTERNAL_TEST_HOLLOW',
      {},
      `internal test run 2 does not carry a real floor — status hollow, commit none, 5 chars, unproven items: ${INTERNAL_TEST_FLOOR_KEYS.slice(1).join(', ')}.`,
    ],
    [
      'GATE_INTERNAL_TEST_HOLLOW',
      {
        evidence: {
          ...evidence,
          latestInternalTest: {
            ...evidence.latestInternalTest!,
            commit_sha: 'a1b2c3d',
            items: INTERNAL_TEST_FLOOR_KEYS.map((key) => ({ key, claimed: true, evidence: 'seen' })),
          },
        },
      },
      'internal test run 2 does not carry a real floor — status hollow, commit a1b2c3d, 5 chars, unproven items: none.',
    ],
    ['GATE_QA_BLOCKED', {}, 'QA run 3 still has 2 open blocker(s) — zero blockers is the Stage 5 gate.'],
    ['GATE_QA_NOT_PASS', {}, 'QA run 3 came back BLOCKED — only PASS opens Stage 6.'],
    [
      'GATE_QA_INTERNAL_TEST_MISSING',
      {},
      'QA run 3 is not linked to an internal test run — the bot grades a submission it can trace.',
    ],
    [
      'GATE_HANDOFF_NOT_SUBMITTED',
      {},
      'handoff pack v1 is imported — the developer has to submit it before the Release Manager can act on it.',
    ],
    ['GATE_HANDOFF_NOT_SUBMITTED', { evidence: null }, null],
    ['GATE_NO_QA_REPORT', {}, null],
  ])('%s composes its sentence', (code, over, sentence) => {
    expect(composedSentence(code, ctx(over))).toBe(sentence);
  });
});

describe('evidenceLine', () => {
  it('joins what is present and is null for nothing', () => {
    expect(evidenceLine({ ...evidence, latestInternalTest: null, latestReleaseHandoff: null })).toBe(
      'brief 1.0 FAIL · QA run 3 BLOCKED, 2 open',
    );
    expect(
      evidenceLine({
        ...evidence,
        signedBrief: null,
        latestInternalTest: null,
        latestQaReport: null,
        latestReleaseHandoff: null,
      }),
    ).toBeNull();
    expect(evidenceLine(null)).toBeNull();
  });
});

describe('remedies', () => {
  const checklistCodes = new Set<GateCode>(
    [2, 3, 4, 5, 6, 7].flatMap((stage) => gateChecks(stage, evidence).map((c) => c.code)),
  );
  const identityCodes: GateCode[] = [
    'GATE_NOT_AUTHENTICATED',
    'GATE_INACTIVE',
    'GATE_ROLE',
    'GATE_STAGE_RANGE',
    'GATE_PROJECT_NOT_FOUND',
    'GATE_PROJECT_ARCHIVED',
    'GATE_NO_OP',
    'GATE_SEQUENCE',
    'GATE_BOUNCE_NOTE_REQUIRED',
    'GATE_DIRECT_STAGE_WRITE',
  ];

  it('gives every checklist code a remedy and the identity and shape codes none', () => {
    for (const code of checklistCodes) expect(remedyFor(code), code).not.toBeNull();
    for (const code of identityCodes) expect(remedyFor(code), code).toBeNull();
    expect(checklistCodes.size + identityCodes.length).toBe(GATE_CODES.length);
    expect(Object.keys(GATE_REMEDIES).sort()).toEqual([...checklistCodes].sort());
  });

  it.each<[GateCode, string | null, string | undefined]>([
    ['GATE_NO_SIGNED_AGREEMENT', '/projects/p9?focus=agreement', undefined],
    ['GATE_BRIEF_UNSIGNED', '/projects/p9/brief', undefined],
    ['GATE_SPEC_UNREGISTERED', '/library/docs/12-brief-standard.md', undefined],
    ['GATE_QA_BLOCKED', '/evidence/p9', undefined],
    ['GATE_PLAN_NOT_APPROVED', null, 'plan'],
    ['GATE_PERMISSION_ASKS_NOT_SURFACED', null, 'permission-asks'],
    ['GATE_V1_NOT_VERIFIED', null, 'v1'],
    ['GATE_NOT_LAUNCHED', null, 'launch'],
  ])('%s is produced at %s', (code, href, attestation) => {
    const remedy = remedyFor(code)!;
    expect(remedy.href ? remedy.href('p9') : null).toBe(href);
    expect(remedy.attestation).toBe(attestation);
  });
});
