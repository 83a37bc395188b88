import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  EMPTY_BRIEF_DATA,
  answersComplete,
  findingTarget,
  focusFinding,
  groupFindings,
  isPassing,
  lintHeadline,
  lintStance,
  runLint,
  type BriefData,
  type BriefValue,
  type LintFinding,
} from '.';
import { DRAFT_BRIEF, SIGNED_BRIEF } from '@/test/briefFixtures';

const SIGNED = SIGNED_BRIEF;
const DRAFT = DRAFT_BRIEF;

const values = (patch: Record<string, BriefValue | undefined>, base = DRAFT): BriefData => ({
  ...base,
  values: { ...base.values, ...patch },
});

type Expected = Pick<LintFinding, 'ruleId' | 'message'> & Partial<Pick<LintFinding, 'fieldId' | 'section' | 'ask'>>;

// Each case is a complete draft with one thing changed; the draft's own R8
// finding is always last and is left out of `findings`.
const CASES: [string, BriefData, Expected[]][] = [
  ['a complete draft', DRAFT, []],
  [
    'a required answer that is a null answer',
    values({ 'client.approver': 'TBD' }),
    [
      {
        ruleId: 'R1',
        fieldId: 'client.approver',
        message:
          '§1 Who can say yes? — not filled. The name and role of whoever signs off, or "same as above".',
        ask: 'The name and role of whoever signs off, or "same as above".',
      },
      {
        ruleId: 'R3',
        fieldId: 'client.approver',
        message:
          '§1 Who can say yes? — says "TBD". TBD is legal only in the §11 register, with an owner, a date and CM initials.',
      },
    ],
  ],
  [
    'a triggered conditional row left blank',
    values({ 'commercial.payment_timing': 'custom' }),
    [
      {
        ruleId: 'R2',
        fieldId: 'commercial.payment_note',
        message: '§2 Describe the payment plan — required because §2 says the payment plan is something else',
      },
    ],
  ],
  [
    '"TBD" inside the detail of a row that is not required',
    values({ 'legal.counsel_review': { on: true, detail: 'to be decided: TBD.' } }),
    [
      {
        ruleId: 'R3',
        fieldId: 'legal.counsel_review',
        section: 8,
        message:
          '§8 Does this need their lawyer to review? — says "TBD". TBD is legal only in the §11 register, with an owner, a date and CM initials.',
      },
    ],
  ],
  ['"TBDs" as a word', values({ 'scope.out_of_scope': ['More TBDs later'] }), []],
  [
    'a register row with every part blank',
    { ...DRAFT, tbd: [{ item: ' ', owner: '', due_date: '', cm_initials: '' }] },
    [
      { ruleId: 'R3', section: 10, message: '§11 TBD register — row 1 names nothing. Say what is missing.' },
      { ruleId: 'R3', message: '§11 TBD register — "row 1" has no owner. Who is getting it?', ask: 'Who is getting it?' },
      {
        ruleId: 'R3',
        message: '§11 TBD register — "row 1" has no date. A TBD with no date is a FAIL.',
        ask: '"They\'ll get back to me" is not a date. Ask when, and write that day down.',
      },
      { ruleId: 'R3', message: '§11 TBD register — "row 1" carries no CM initials.' },
    ],
  ],
  [
    'a register row dated after the deadline',
    { ...DRAFT, tbd: [{ item: 'Menu photos', owner: 'Dana', due_date: '2026-12-05', cm_initials: 'CM' }] },
    [
      {
        ruleId: 'R3',
        message:
          '§11 TBD register — "Menu photos" is dated 2026-12-05, after the 2026-12-04 deadline. A TBD dated after the deadline is a FAIL.',
      },
    ],
  ],
  [
    'the same row without a deadline date',
    values(
      { 'commercial.deadline_type': 'none', 'commercial.deadline_date': undefined },
      { ...DRAFT, tbd: [{ item: 'Menu photos', owner: 'Dana', due_date: '2026-12-05', cm_initials: 'CM' }] },
    ),
    [],
  ],
  [
    'a required asset with no status',
    { ...values({ 'design.motion_level': 'cinematic_hero' }) },
    [
      {
        ruleId: 'R4',
        fieldId: 'assets.hero_video',
        message: '§6 Hero video / footage at full original quality — no status. Attached, coming by a date, or build without?',
        ask: '"They\'ll send it later" is not a status. Ask: "which day?"',
      },
    ],
  ],
  ['an untriggered asset with no status', values({ 'design.motion_level': 'restrained' }), []],
  [
    'a to-come asset with no real date and no owner',
    { ...DRAFT, assets: { ...DRAFT.assets, 'assets.favicon': { status: 'to-come', due_date: 'next week', owner: ' ' } } },
    [
      {
        ruleId: 'R4',
        message:
          '§6 Favicon / app icon source (SVG or 512 px and up) — marked to-come without a date and an owner. to-come needs a date and an owner.',
        ask: 'Which day, and who is sending it?',
      },
    ],
  ],
  [
    'a build-without asset with no initials, and a fourth status',
    {
      ...DRAFT,
      assets: {
        ...DRAFT.assets,
        'assets.social_profiles': { status: 'build-without', cm_initials: '' },
        'assets.logo': { status: 'later' } as never,
      },
    },
    [
      { ruleId: 'R4', message: '§6 Logo — the original file, plus the wide / stacked / one-colour versions — carries an unrecognised status. There is no fourth option.' },
      {
        ruleId: 'R4',
        message:
          '§6 Social profile links — marked build-without with no CM initials. It is an accepted loss, not a gap — initial it.',
      },
    ],
  ],
  ...(['English and Arabic', 'EN/AR', 'bilingual', 'Both'] as const).map(
    (locale): [string, BriefData, Expected[]] => [
      `the default locale ${locale}`,
      values({ 'audience.default_locale': locale }),
      [
        {
          ruleId: 'R5',
          fieldId: 'audience.default_locale',
          message: `§3 THE LANGUAGE THE SITE OPENS IN — "${locale}" is not one language. Write ONE language here.`,
          ask: 'Which single language does a visitor see when they type the domain with nothing after it?',
        },
      ],
    ],
  ),
  ['the default locale Hebrew', values({ 'audience.default_locale': 'Hebrew' }), []],
  [
    'an empty default locale',
    values({ 'audience.default_locale': '' }),
    [{ ruleId: 'R1', fieldId: 'audience.default_locale', message: '§3 THE LANGUAGE THE SITE OPENS IN — not filled. One language named. "Bilingual" is not an answer.' }],
  ],
  [
    'a language with no writer',
    values({
      'audience.languages': ['English', 'arabic '],
      'audience.register_per_language': [
        { language: 'English', register: 'Plain' },
        { language: 'Arabic', register: 'Levantine, warm' },
      ],
      'content.native_review_contact': { name: 'Rana', channel: 'rana@example.com' },
      'content.who_writes_per_language': [{ language: '  ARABIC', writer: 'Client', by_when: 'soon' }],
    }),
    [
      {
        ruleId: 'R6',
        section: 7,
        fieldId: 'content.who_writes_per_language',
        message:
          '§7 Who writes the words — "English" is a language in §3 with no writer and date. Every language needs one.',
        ask: 'Who writes it — the client, Tolvaran, or their old site — and by when?',
      },
    ],
  ],
  [
    'blank deal-breakers',
    values({ 'deal_breakers.hard_nos': ['  '] }),
    [
      {
        ruleId: 'R7',
        section: 10,
        fieldId: 'deal_breakers.hard_nos',
        message:
          '§10 Deal-breakers — blank. A blank deal-breakers section is a FAIL, not an empty set. "None" must be typed.',
        ask: 'Is there anything that would make you unhappy to see on your site?',
      },
    ],
  ],
  ['deal-breakers typed "none"', values({ 'deal_breakers.hard_nos': ['none'] }), []],
];

describe('runLint', () => {
  it.each(CASES)('%s', (_name, data, expected) => {
    const result = runLint(data);
    const last = result.findings.at(-1);
    expect(last?.ruleId).toBe('R8');
    expect(result.findings.slice(0, -1)).toMatchObject(expected);
    expect(result.findings).toHaveLength(expected.length + 1);
    expect(result.verdict).toBe('FAIL');
  });

  it('passes the complete draft once its sign-off block is written', () => {
    const result = runLint(SIGNED);
    expect(result).toEqual({ verdict: 'PASS', findings: [], ruleIds: [] });
    expect(isPassing(result)).toBe(true);
  });

  it('judges the empty payload by R1, R4, R7 and R8 only', () => {
    const result = runLint(EMPTY_BRIEF_DATA);
    expect(result.ruleIds).toEqual(['R1', 'R4', 'R7', 'R8']);
    expect(result.findings.filter((finding) => finding.ruleId === 'R1')).toHaveLength(36);
    expect(result.findings.filter((finding) => finding.ruleId === 'R4').map((finding) => finding.fieldId)).toEqual([
      'assets.logo',
      'assets.favicon',
      'assets.social_profiles',
    ]);
    expect(result.findings.some((finding) => finding.fieldId === 'deal_breakers.hard_nos' && finding.ruleId === 'R1')).toBe(false);
  });

  it.each([
    [{ cm_name: ' ', date: '14/08/2026', brief_version: '1.0', initials: 'CM' }, '§12 Sign-off — incomplete: CM name, date missing.'],
    [{ cm_name: 'Casey', date: '2026-08-14', brief_version: '', initials: '' }, '§12 Sign-off — incomplete: brief version missing.'],
  ])('reports what a sign-off block lacks', (signOff, message) => {
    expect(runLint({ ...SIGNED, signOff }).findings).toEqual([{ ruleId: 'R8', section: 10, message }]);
  });
});

describe('the lint panel model', () => {
  it('is ready to sign with only the sign-off finding left', () => {
    const result = runLint(DRAFT);
    expect(answersComplete(result)).toBe(true);
    expect(lintStance(result)).toBe('ready-to-sign');
    expect(lintHeadline(result).title).toBe('Every answer is in');
    const grouped = groupFindings(result);
    expect(grouped.answers).toEqual([]);
    expect(grouped.signOff?.ruleId).toBe('R8');
    expect(lintStance(runLint(SIGNED))).toBe('pass');
    expect(lintHeadline(runLint(SIGNED)).title).toBe('Clean');
  });

  it('groups answers by rule, strips the row name from each detail and counts them', () => {
    const result = runLint(values({ 'client.approver': 'TBD', 'deal_breakers.hard_nos': [] }));
    const grouped = groupFindings(result);
    expect(grouped.answers.map((group) => group.ruleId)).toEqual(['R1', 'R3', 'R7']);
    expect(grouped.answerCount).toBe(3);
    expect(grouped.answers[0].items[0].detail).toBe('not filled. The name and role of whoever signs off, or "same as above".');
    expect(grouped.answers[0].items[0].target).toEqual({
      section: 1,
      fieldId: 'client.approver',
      domId: 'field-client-approver',
      label: 'Who can say yes?',
    });
    expect(lintStance(result)).toBe('incomplete');
    expect(lintHeadline(result).title).toBe('4 findings');
  });

  it('targets a stored finding from an older table at its section', () => {
    const stale: LintFinding = { ruleId: 'R1', section: 4, fieldId: 'scope.pages', message: '§4 Pages — not filled.' };
    expect(findingTarget(stale)).toEqual({ section: 4, label: 'Scope' });
    expect(() => findingTarget({ ...stale, section: 42 as never })).not.toThrow();
  });
});

describe('focusFinding', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it('opens the section first, then focuses the first part of a multi-control row', async () => {
    document.body.innerHTML =
      '<div id="field-client-entity_name"><input id="field-client-entity_name--legal_name"></div>';
    const goto = vi.fn();
    const target = findingTarget({ ruleId: 'R1', section: 1, fieldId: 'client.entity_name', message: '' });
    await expect(focusFinding(target, goto)).resolves.toBe(true);
    expect(goto).toHaveBeenCalledWith(1);
    expect(document.activeElement?.id).toBe('field-client-entity_name--legal_name');
  });

  it('still opens the section when nothing can take focus', async () => {
    const goto = vi.fn();
    await expect(focusFinding({ section: 10, label: 'Deal-breakers' }, goto)).resolves.toBe(false);
    expect(goto).toHaveBeenCalledWith(10);
  });
});
