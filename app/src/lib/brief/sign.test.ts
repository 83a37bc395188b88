// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { BackendError } from '@/lib/data/internal';
import { DataRefusal } from '@/lib/data/errors';
import {
  amendGate,
  amendProposal,
  amendReady,
  buildSignOff,
  canSign,
  describeSignFailure,
  emptyChange,
  fieldChoices,
  runLint,
  signGate,
  storedLintResult,
  toChanges,
  todayForSigning,
  type BriefData,
  type LintResult,
} from '.';
import { DRAFT_BRIEF, SIGNED_BRIEF } from '@/test/briefFixtures';

const SIGNED = SIGNED_BRIEF;
const DRAFT = DRAFT_BRIEF;
const INCOMPLETE: BriefData = { ...DRAFT, values: { ...DRAFT.values, 'client.approver': '' } };

describe('sign-off block', () => {
  it('canSign passes a signed payload and names counts and rules otherwise', () => {
    expect(canSign(SIGNED).ok).toBe(true);
    const one = canSign(DRAFT);
    expect(one).toMatchObject({ ok: false, reason: 'The brief FAILs the lint with 1 finding (R8). Fix them; never sign around them.' });
    const many = canSign({ ...INCOMPLETE, signOff: SIGNED.signOff });
    expect(many.ok).toBe(false);
    if (!many.ok) expect(many.reason).toBe("The brief FAILs the lint with 1 finding (R1). Fix them; never sign around them.");
  });

  it('buildSignOff refuses in order: FAIL, blank name, blank initials', () => {
    const pass = runLint(SIGNED);
    const fail = runLint(DRAFT);
    const request = { cm_name: 'Casey', date: '2026-08-14', brief_version: '1.0', initials: 'CM' };
    expect(() => buildSignOff({ ...request, cm_name: ' ' }, fail)).toThrow(
      'Refusing to sign: the lint verdict is FAIL. tr-brief never signs a FAILing brief.',
    );
    expect(() => buildSignOff({ ...request, cm_name: ' ', initials: '' }, pass)).toThrow('Refusing to sign: no CM name.');
    expect(() => buildSignOff({ ...request, initials: '  ' }, pass)).toThrow('Refusing to sign: no CM initials.');
    expect(buildSignOff(request, pass)).toMatchObject({ ...request, statement: expect.stringMatching(/^I verified every/) });
  });

  it('todayForSigning is the UTC day', () => {
    expect(todayForSigning()).toBe(new Date().toISOString().slice(0, 10));
  });
});

describe('describeSignFailure', () => {
  const cases: [string, unknown, { code: string | null; message: string; hint: string | null }][] = [
    [
      'a procedure refusal keeps its own sentence and hint',
      new BackendError({ message: 'SIGN_ROLE: A dev may not sign briefs.', code: 'P0001', hint: 'Ask the CM.' }),
      { code: 'SIGN_ROLE', message: 'A dev may not sign briefs.', hint: 'Ask the CM.' },
    ],
    [
      'a bare code falls back to the prediction',
      { message: 'SIGN_SPEC_UNREGISTERED:', hint: '' },
      { code: 'SIGN_SPEC_UNREGISTERED', message: 'This brief’s spec revision is not registered.', hint: null },
    ],
    [
      'a data refusal with a twin',
      new DataRefusal('SIGNER_MISMATCH', 'A brief is signed by the person signing it.', 'Sign in as yourself.'),
      { code: 'SIGN_SIGNOFF_MISMATCH', message: 'A brief is signed by the person signing it.', hint: 'Sign in as yourself.' },
    ],
    [
      'AMENDMENT_REQUIRED twins SIGN_SIGNED_EXISTS',
      new DataRefusal('AMENDMENT_REQUIRED', 'Signed at v1.0.'),
      { code: 'SIGN_SIGNED_EXISTS', message: 'Signed at v1.0.', hint: null },
    ],
    [
      'STALE_WRITE has no twin and keeps its sentence',
      new DataRefusal('STALE_WRITE', 'Someone else saved this brief.', 'Reload the draft.'),
      { code: null, message: 'Someone else saved this brief.', hint: 'Reload the draft.' },
    ],
    ['a thrown string', 'network down', { code: null, message: 'network down', hint: null }],
    ['nothing useful', { nope: 1 }, { code: null, message: 'The signature did not go through.', hint: null }],
  ];
  it.each(cases)('%s', (_name, err, expected) => {
    expect(describeSignFailure(err)).toEqual(expected);
  });
});

describe('signGate', () => {
  const live = runLint(DRAFT); // only R8
  const storedBoth: LintResult = runLint({ ...INCOMPLETE }); // R1 … and R8
  const cases: [string, Parameters<typeof signGate>[0], Partial<ReturnType<typeof signGate>>][] = [
    ['a cm with only R8 open', { status: 'draft', role: 'cm', live }, { ok: true, unsaved: false }],
    ['stored findings still open', { status: 'draft', role: 'cm', live, stored: storedBoth }, { ok: true, unsaved: true }],
    [
      'a qa role',
      { status: 'draft', role: 'qa', live },
      { ok: false, block: 'role', reason: 'Briefs are signed by the Client Manager or the owner.' },
    ],
    ['a signed version', { status: 'signed', role: 'owner', live }, { ok: false, block: 'not-a-draft', reason: 'This version is already signed.' }],
    [
      'an amended version',
      { status: 'amended', role: 'owner', live },
      { ok: false, block: 'not-a-draft', reason: 'This version was superseded by a later one.' },
    ],
    [
      'open findings count R8 too',
      { status: 'draft', role: 'cm', live: storedBoth },
      {
        ok: false,
        block: 'findings',
        reason: `${storedBoth.findings.length} findings are still open. A FAILing brief cannot be signed.`,
      },
    ],
  ];
  it.each(cases)('%s', (_name, input, expected) => {
    expect(signGate(input)).toMatchObject(expected);
  });
});

describe('amendGate', () => {
  const cases: [Parameters<typeof amendGate>, string | null][] = [
    [['signed', 'dev'], 'Amendments are written by the Client Manager or the owner.'],
    [['draft', 'cm'], 'This version is still a draft — edit it directly.'],
    [['amended', 'cm'], 'This version was already superseded. Amend the signed one.'],
    [['signed', 'cm', true], 'This project already has an open draft. One draft at a time.'],
    [['signed', 'owner', false], null],
  ];
  it.each(cases)('%j', (args, reason) => {
    expect(amendGate(...args)).toEqual({ ok: reason === null, reason });
  });
});

describe('amendment dialog model', () => {
  it('proposes major for a shape field, keeps only complete rows, and trims', () => {
    const rows = [
      { ...emptyChange('change-1'), fieldId: 'commercial.deadline_date', from: ' 2026-12-04 ', to: ' 2027-01-10 ' },
      { ...emptyChange('change-2'), fieldId: 'client.approver', to: '  ' },
      emptyChange('change-3'),
    ];
    expect(amendProposal('1.0', rows)).toEqual({ bump: 'major', version: '2.0', shapeFields: ['commercial.deadline_date'] });
    expect(amendProposal('1.9', [rows[1]])).toMatchObject({ bump: 'minor', version: '1.10' });
    // A stored version with no next one still gets its bump and shape fields.
    expect(amendProposal('abc', rows)).toEqual({ bump: 'major', version: null, shapeFields: ['commercial.deadline_date'] });
    expect(toChanges(rows)).toEqual([{ field_id: 'commercial.deadline_date', section: 2, old: '2026-12-04', new: '2027-01-10' }]);
    expect(amendReady({ changes: rows, reason: 'x', impact: 'none', initials: '' })).toBe(false);
    expect(amendReady({ changes: rows, reason: 'x', impact: 'none', initials: 'CM' })).toBe(true);
  });

  it('fieldChoices groups by section and marks shape fields', () => {
    const groups = fieldChoices();
    expect(groups).toHaveLength(10);
    expect(groups[1].title).toBe('§2 Commercial');
    expect(groups[1].options.find((o) => o.value === 'commercial.deadline_date')?.label).toMatch(/ — shape$/);
  });

  it('a stored verdict keeps only findings with a rule id', () => {
    const stored = storedLintResult({ lint_verdict: 'FAIL', lint_findings: [{ ruleId: 'R1' }, 'junk', { ruleId: 'R8' }, { ruleId: 'R1' }] });
    expect(stored.findings).toHaveLength(3);
    expect(stored.ruleIds).toEqual(['R1', 'R8']);
  });
});
