// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  GATE_CODES,
  GATE_MESSAGES,
  INTERNAL_TEST_FLOOR_KEYS,
  asPipelineRole,
  isInternalTestHollow,
  parseGateError,
  pipelineRoleOf,
  predictGate,
  unprovenFloorKeys,
  type AppRole,
  type GateCode,
  type GateEvidence,
  type InternalTestRow,
  type ProjectGateRow,
} from './index';

const realRun: InternalTestRow = {
  id: 'it-2',
  run_number: 2,
  items: INTERNAL_TEST_FLOOR_KEYS.map((key) => ({ key, claimed: true, evidence: `${key} proven` })),
  raw_markdown: 'x'.repeat(400),
  commit_sha: 'abc1234',
  status: 'real',
};

const project = (stage: number, over: Partial<ProjectGateRow> = {}): ProjectGateRow => ({
  id: 'p1',
  slug: 'blue-lake',
  stage,
  status: 'active',
  plan_approved_at: '2026-08-01T10:00:00Z',
  plan_url: 'https://plans.example/p1',
  permission_asks_surfaced_at: '2026-08-02T10:00:00Z',
  v1_verified_at: '2026-08-03T10:00:00Z',
  v1_verified_note: 'Checkout flow verified end to end',
  launched_at: '2026-08-10T10:00:00Z',
  ...over,
});

/** Evidence under which every forward move's checks hold. */
const passing = (stage: number, role: AppRole | null = 'owner', over: Partial<GateEvidence> = {}): GateEvidence => ({
  role,
  project: project(stage),
  signedBrief: {
    id: 'b1',
    version: '1.0',
    lint_verdict: 'PASS',
    lint_findings: [],
    spec_version: '2.1',
    spec_sha: 'sha-1',
  },
  specRegistry: [{ spec_sha: 'sha-1', spec_version: '2.1' }],
  latestInternalTest: realRun,
  latestQaReport: { id: 'qa-1', run_number: 1, verdict: 'PASS', blockers_open: 0, internal_test_id: 'it-2' },
  latestReleaseHandoff: { id: 'rh-1', version: 1, status: 'submitted' },
  signedAgreement: { id: 'a1', version: 1 },
  paperAttestation: null,
  note: null,
  ...over,
});

describe('predictGate: the precondition ladder', () => {
  it.each<[string, number, GateEvidence, GateCode]>([
    ['no session, no role', 2, passing(1, null, { authenticated: false }), 'GATE_NOT_AUTHENTICATED'],
    ['session absent flag, no role', 2, passing(1, null), 'GATE_INACTIVE'],
    ['partner narrowed to no role', 2, passing(1, asPipelineRole('partner')), 'GATE_INACTIVE'],
    ['stage 8 before a missing project', 8, passing(1, 'owner', { project: null }), 'GATE_STAGE_RANGE'],
    ['stage 0', 0, passing(1), 'GATE_STAGE_RANGE'],
    ['stage 2.5', 2.5, passing(1), 'GATE_STAGE_RANGE'],
    ['missing project', 2, passing(1, 'owner', { project: null }), 'GATE_PROJECT_NOT_FOUND'],
    ['archived, even at its own stage', 3, passing(3, 'owner', { project: project(3, { status: 'archived' }) }), 'GATE_PROJECT_ARCHIVED'],
    ['archived forward', 4, passing(3, 'owner', { project: project(3, { status: 'archived' }) }), 'GATE_PROJECT_ARCHIVED'],
    ['no-op', 3, passing(3), 'GATE_NO_OP'],
    ['skip 1 → 3', 3, passing(1), 'GATE_SEQUENCE'],
    ['backwards 4 → 3', 3, passing(4), 'GATE_SEQUENCE'],
    ['backwards 7 → 6', 6, passing(7), 'GATE_SEQUENCE'],
    ['qa advancing 4 → 5', 5, passing(4, 'qa'), 'GATE_ROLE'],
    ['cm advancing 2 → 3', 3, passing(2, 'cm'), 'GATE_ROLE'],
    ['dev advancing 5 → 6', 6, passing(5, 'dev'), 'GATE_ROLE'],
    ['release manager advancing 6 → 7', 7, passing(6, 'release_manager'), 'GATE_ROLE'],
    ['qa bouncing 6 → 5', 5, passing(6, 'qa', { note: 'Broken on Safari' }), 'GATE_ROLE'],
    ['bounce with a blank note', 4, passing(5, 'qa', { note: '   ' }), 'GATE_BOUNCE_NOTE_REQUIRED'],
    ['bounce with no note', 1, passing(2, 'cm'), 'GATE_BOUNCE_NOTE_REQUIRED'],
  ])('%s → %s', (_name, to, evidence, code) => {
    const p = predictGate(to, evidence);
    expect(p).toMatchObject({ ok: false, code, message: GATE_MESSAGES[code], toStage: to });
  });

  it('reports the role refusal ahead of missing evidence', () => {
    const p = predictGate(5, passing(4, 'qa', { latestInternalTest: null }));
    expect(p.ok ? null : p.code).toBe('GATE_ROLE');
    expect(p.checks.map((c) => c.ok)).toEqual([false, false, false]);
  });
});

describe('predictGate: accepted moves', () => {
  it.each<[string, number, number, AppRole]>([
    ['cm into planning', 1, 2, 'cm'],
    ['dev into planning', 1, 2, 'dev'],
    ['dev into build', 2, 3, 'dev'],
    ['dev into developer testing', 3, 4, 'dev'],
    ['dev into QA review', 4, 5, 'dev'],
    ['release manager into release', 5, 6, 'release_manager'],
    ['owner into retrospective', 6, 7, 'owner'],
  ])('%s', (_name, from, to, role) => {
    const p = predictGate(to, passing(from, role));
    expect(p.ok).toBe(true);
    expect(p.bounce).toBe(false);
    expect(p.checks.length).toBeGreaterThan(0);
    expect(p.checks.every((c) => c.ok)).toBe(true);
  });

  it.each<[number, number, AppRole]>([
    [2, 1, 'cm'],
    [3, 2, 'dev'],
    [5, 4, 'qa'],
    [6, 5, 'release_manager'],
  ])('bounce %s → %s by %s with a one-letter note carries no checks', (from, to, role) => {
    expect(predictGate(to, passing(from, role, { note: 'x' }))).toEqual({ ok: true, toStage: to, bounce: true, checks: [] });
  });

  it('a paper attestation stands in for a signed agreement', () => {
    const p = predictGate(3, passing(2, 'dev', { signedAgreement: null, paperAttestation: { id: 'pa', note: 'paper' } }));
    expect(p.ok).toBe(true);
  });

  it('an accepted handoff counts as submitted', () => {
    const p = predictGate(6, passing(5, 'owner', { latestReleaseHandoff: { id: 'rh', version: 2, status: 'accepted' } }));
    expect(p.ok).toBe(true);
  });
});

describe('predictGate: each evidence check failing in turn', () => {
  const e = passing;
  it.each<[string, number, GateEvidence, GateCode]>([
    ['no signed brief', 2, e(1, 'owner', { signedBrief: null }), 'GATE_BRIEF_UNSIGNED'],
    ['FAIL verdict', 2, e(1, 'owner', { signedBrief: { ...e(1).signedBrief!, lint_verdict: 'FAIL' } }), 'GATE_BRIEF_LINT_FAILED'],
    ['PASS with one finding', 2, e(1, 'owner', { signedBrief: { ...e(1).signedBrief!, lint_findings: [{ rule: 'R1' }] } }), 'GATE_BRIEF_LINT_FAILED'],
    ['unregistered spec', 2, e(1, 'owner', { specRegistry: [{ spec_sha: 'other', spec_version: '2.1' }] }), 'GATE_SPEC_UNREGISTERED'],
    ['registered under another version', 2, e(1, 'owner', { specRegistry: [{ spec_sha: 'sha-1', spec_version: '2.0' }] }), 'GATE_SPEC_VERSION_MISMATCH'],
    ['no agreement, no attestation', 3, e(2, 'owner', { signedAgreement: null }), 'GATE_NO_SIGNED_AGREEMENT'],
    ['plan not approved', 3, e(2, 'owner', { project: project(2, { plan_approved_at: null }) }), 'GATE_PLAN_NOT_APPROVED'],
    ['plan link blank', 3, e(2, 'owner', { project: project(2, { plan_url: '  ' }) }), 'GATE_PLAN_NOT_APPROVED'],
    ['permission asks not surfaced', 3, e(2, 'owner', { project: project(2, { permission_asks_surfaced_at: null }) }), 'GATE_PERMISSION_ASKS_NOT_SURFACED'],
    ['V1 not verified', 4, e(3, 'owner', { project: project(3, { v1_verified_at: null }) }), 'GATE_V1_NOT_VERIFIED'],
    ['V1 note blank', 4, e(3, 'owner', { project: project(3, { v1_verified_note: '' }) }), 'GATE_V1_NOT_VERIFIED'],
    ['no internal test', 5, e(4, 'owner', { latestInternalTest: null }), 'GATE_NO_INTERNAL_TEST'],
    ['stale and hollow: stale first', 5, e(4, 'owner', { latestInternalTest: { ...realRun, status: 'stale', commit_sha: null } }), 'GATE_INTERNAL_TEST_STALE'],
    ['hollow', 5, e(4, 'owner', { latestInternalTest: { ...realRun, status: 'hollow' } }), 'GATE_INTERNAL_TEST_HOLLOW'],
    ['no QA report', 6, e(5, 'owner', { latestQaReport: null }), 'GATE_NO_QA_REPORT'],
    ['PASS with an open blocker: blocked first', 6, e(5, 'owner', { latestQaReport: { ...e(5).latestQaReport!, blockers_open: 1 } }), 'GATE_QA_BLOCKED'],
    ['BOUNCED verdict', 6, e(5, 'owner', { latestQaReport: { ...e(5).latestQaReport!, verdict: 'BOUNCED' } }), 'GATE_QA_NOT_PASS'],
    ['QA run not linked', 6, e(5, 'owner', { latestQaReport: { ...e(5).latestQaReport!, internal_test_id: null } }), 'GATE_QA_INTERNAL_TEST_MISSING'],
    ['no handoff', 6, e(5, 'owner', { latestReleaseHandoff: null }), 'GATE_NO_RELEASE_HANDOFF'],
    ['handoff only imported', 6, e(5, 'owner', { latestReleaseHandoff: { id: 'rh', version: 1, status: 'imported' } }), 'GATE_HANDOFF_NOT_SUBMITTED'],
    ['launch not recorded', 7, e(6, 'owner', { project: project(6, { launched_at: null }) }), 'GATE_NOT_LAUNCHED'],
  ])('%s', (_name, to, evidence, code) => {
    const p = predictGate(to, evidence);
    expect(p).toMatchObject({ ok: false, code, message: GATE_MESSAGES[code] });
    // Every condition is reported, not only the first failure.
    expect(p.checks.find((c) => c.code === code)?.ok).toBe(false);
  });

  it('with no signed brief all four checks into stage 2 are red', () => {
    const p = predictGate(2, passing(1, 'owner', { signedBrief: null }));
    expect(p.checks).toEqual([
      { code: 'GATE_BRIEF_UNSIGNED', label: 'A signed brief exists', ok: false },
      { code: 'GATE_BRIEF_LINT_FAILED', label: 'Its frozen lint is a clean PASS', ok: false },
      { code: 'GATE_SPEC_UNREGISTERED', label: 'Its brief spec is registered', ok: false },
      { code: 'GATE_SPEC_VERSION_MISMATCH', label: 'The registered spec version matches', ok: false },
    ]);
  });

  it('the stage-6 checklist is evaluated in the backend order', () => {
    expect(predictGate(6, passing(5)).checks.map((c) => c.code)).toEqual([
      'GATE_NO_QA_REPORT',
      'GATE_QA_BLOCKED',
      'GATE_QA_NOT_PASS',
      'GATE_QA_INTERNAL_TEST_MISSING',
      'GATE_NO_RELEASE_HANDOFF',
      'GATE_HANDOFF_NOT_SUBMITTED',
    ]);
  });

  it('never predicts the trigger code', () => {
    expect(GATE_CODES).toHaveLength(28);
    expect(GATE_CODES.at(-1)).toBe('GATE_DIRECT_STAGE_WRITE');
  });
});

describe('internal-test hollowness', () => {
  it.each<[string, Partial<InternalTestRow>, boolean]>([
    ['a real run', {}, false],
    ['399 characters', { raw_markdown: 'x'.repeat(399) }, true],
    ['400 characters', { raw_markdown: 'x'.repeat(400) }, false],
    // Code points, as the backend counts: 400 emoji are 800 UTF-16 units but still 400 characters.
    ['399 astral characters', { raw_markdown: '😀'.repeat(399) }, true],
    ['blank commit', { commit_sha: '  ' }, true],
    ['status hollow', { status: 'hollow' }, true],
    ['one floor item with blank evidence', { items: realRun.items!.map((i) => (i.key === 'locales_rtl' ? { ...i, evidence: '   ' } : i)) }, true],
    ['one floor item claimed as text, not true', { items: realRun.items!.map((i) => (i.key === 'build_green' ? { ...i, claimed: 'true' as unknown as boolean } : i)) }, true],
  ])('%s', (_name, over, hollow) => {
    expect(isInternalTestHollow({ ...realRun, ...over })).toBe(hollow);
  });

  it('lists unproven keys in floor order', () => {
    const items = realRun.items!.filter((i) => i.key !== 'auth_incognito' && i.key !== 'build_green');
    expect(unprovenFloorKeys({ items })).toEqual(['build_green', 'auth_incognito']);
    expect(unprovenFloorKeys({ items: null })).toEqual(INTERNAL_TEST_FLOOR_KEYS);
  });
});

describe('pipeline roles', () => {
  it.each([
    ['owner', true, 'owner'],
    ['partner', true, null],
    ['release_manager', false, null],
    ['contractor', true, 'contractor'],
    ['someone', true, null],
  ] as const)('%s active=%s → %s', (role, active, expected) => {
    expect(pipelineRoleOf({ role, active })).toBe(expected);
  });

  it('an inactive profile has no pipeline role, so the gate refuses it as inactive', () => {
    const role = pipelineRoleOf({ role: 'owner', active: false });
    expect(predictGate(2, passing(1, role))).toMatchObject({ ok: false, code: 'GATE_INACTIVE' });
    expect(pipelineRoleOf(null)).toBeNull();
  });
});

describe('parseGateError', () => {
  const backend = (message: string, extra: Record<string, unknown> = {}) => ({
    message,
    code: 'P0001',
    details: null,
    hint: 'Import the next run.',
    ...extra,
  });

  it.each<[string, unknown, ReturnType<typeof parseGateError>]>([
    [
      'a backend error object',
      backend('GATE_QA_NOT_PASS: QA run 3 returned BOUNCED.'),
      { code: 'GATE_QA_NOT_PASS', knownCode: 'GATE_QA_NOT_PASS', message: 'QA run 3 returned BOUNCED.', hint: 'Import the next run.', sqlState: 'P0001' },
    ],
    [
      'a code this build does not know',
      backend('GATE_FUTURE_RULE: Something new.', { hint: '' }),
      { code: 'GATE_FUTURE_RULE', knownCode: null, message: 'Something new.', hint: null, sqlState: 'P0001' },
    ],
    [
      'a code and a colon with nothing after',
      backend('  GATE_NO_OP:  '),
      { code: 'GATE_NO_OP', knownCode: 'GATE_NO_OP', message: 'GATE_NO_OP:', hint: 'Import the next run.', sqlState: 'P0001' },
    ],
    [
      'a bare text with leading words and spaces around the colon',
      'advance failed: GATE_ROLE : A qa may not advance into 5.',
      { code: 'GATE_ROLE', knownCode: 'GATE_ROLE', message: 'A qa may not advance into 5.', hint: null, sqlState: null },
    ],
    [
      'the client envelope handed over whole',
      { data: null, error: backend('GATE_SEQUENCE: 1 → 3 skips a stage.') },
      { code: 'GATE_SEQUENCE', knownCode: 'GATE_SEQUENCE', message: '1 → 3 skips a stage.', hint: 'Import the next run.', sqlState: 'P0001' },
    ],
    ['a 42501 without a code', { message: 'permission denied for function advance_stage', code: '42501' }, null],
    ['a network failure', new TypeError('Failed to fetch'), null],
    ['a longer word ending in GATE_', backend('AGGREGATE_LIMIT: too many rows'), null],
    ['a token glued to a digit', backend('X9GATE_ROLE: no'), null],
    ['an envelope with no error', { data: [], error: null }, null],
    ['null', null, null],
    ['a number', 42, null],
  ])('%s', (_name, input, expected) => {
    expect(parseGateError(input)).toEqual(expected);
  });

  it('reads an Error instance with its hint and code', () => {
    const err = Object.assign(new Error('GATE_INTERNAL_TEST_HOLLOW: run 2 misses locales_rtl.'), { code: 'P0001', hint: 'Re-run.' });
    expect(parseGateError(err)).toEqual({
      code: 'GATE_INTERNAL_TEST_HOLLOW',
      knownCode: 'GATE_INTERNAL_TEST_HOLLOW',
      message: 'run 2 misses locales_rtl.',
      hint: 'Re-run.',
      sqlState: 'P0001',
    });
  });

  it('does not loop on an envelope that names itself', () => {
    const self: Record<string, unknown> = {};
    self.error = self;
    expect(parseGateError(self)).toBeNull();
  });
});
