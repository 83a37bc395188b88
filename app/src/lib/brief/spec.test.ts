// @vitest-environment node
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import {
  ALL_FIELDS,
  BRIEF_SPEC,
  COUNTS,
  EMPTY_BRIEF_DATA,
  NOTHING_FURTHER_PATTERN,
  ROWS_PER_SECTION,
  SHAPE_FIELD_IDS,
  SPEC_SKELETON_SHA,
  SPEC_VERSION,
  computeSpecSha,
  findField,
  getField,
  getSection,
  isFieldRequired,
  sha256Hex,
  specSkeleton,
  stableStringify,
  type BriefData,
  type BriefSpec,
  type BriefValue,
} from '.';

function withValues(values: Record<string, BriefValue>, base: BriefData = EMPTY_BRIEF_DATA): BriefData {
  return { ...base, values: { ...base.values, ...values } };
}

describe('the questionnaire table', () => {
  it('holds 75 rows in the per-section counts with 40 R, 30 C, 5 O and 8 shape fields', () => {
    expect(ALL_FIELDS).toHaveLength(75);
    expect(BRIEF_SPEC.map((section) => section.fields.length)).toEqual(ROWS_PER_SECTION);
    const byReq = (req: string) => ALL_FIELDS.filter((field) => field.req === req).length;
    expect({ required: byReq('R'), conditional: byReq('C'), optional: byReq('O') }).toEqual(COUNTS);
    expect(SHAPE_FIELD_IDS).toEqual([
      'commercial.deadline_type',
      'commercial.deadline_date',
      'audience.languages',
      'audience.default_locale',
      'scope.engagement_kind',
      'scope.payments',
      'scope.booking',
      'scope.admin',
    ]);
    expect(ALL_FIELDS.filter((field) => field.acceptsNothingFurther).map((field) => field.id)).toEqual([
      'scope.not_covered',
    ]);
  });

  it('uses each kind as often as the standard does', () => {
    const tally: Record<string, number> = {};
    for (const field of ALL_FIELDS) tally[field.kind.kind] = (tally[field.kind.kind] ?? 0) + 1;
    expect(tally).toEqual({
      toggle: 15,
      assetRow: 10,
      list: 9,
      choice: 8,
      composite: 8,
      text: 5,
      multichoice: 4,
      table: 4,
      paragraph: 3,
      money: 2,
      boolean: 2,
      contact: 2,
      email: 1,
      date: 1,
      color: 1,
    });
  });

  it('gives every C row a trigger and a "required because" label, and no other row either', () => {
    for (const field of ALL_FIELDS) {
      expect(field.when !== undefined, field.id).toBe(field.req === 'C');
      if (field.req === 'C') expect(field.whenLabel, field.id).toMatch(/^required because /);
      expect(field.why.trim(), field.id).not.toBe('');
      expect(field.filledMeans.trim(), field.id).not.toBe('');
      expect(field.specRef).toBe(`docs/12-brief-standard.md §${field.section}`);
    }
  });

  it('refuses unknown ids and sections with their messages, while findField stays quiet', () => {
    expect(() => getField('scope.pages')).toThrow('Unknown brief field: scope.pages');
    expect(findField('scope.pages')).toBeUndefined();
    expect(getField('client.approver').label).toBe('Who can say yes?');
    expect(() => getSection(11)).toThrow('Unknown brief section: 11');
    expect(() => getSection(0)).toThrow('Unknown brief section: 0');
    expect(getSection(10).title).toBe('Deal-breakers');
  });
});

describe('isFieldRequired', () => {
  const required = (id: string, data: BriefData) => isFieldRequired(getField(id), data);

  it('never requires an O row and requires an R row always', () => {
    const busy = withValues({ 'scope.engagement_kind': ['website', 'hardware'], 'scope.payments': { on: true } });
    for (const field of ALL_FIELDS.filter((row) => row.req === 'O')) {
      expect(isFieldRequired(field, EMPTY_BRIEF_DATA)).toBe(false);
      expect(isFieldRequired(field, busy)).toBe(false);
    }
    expect(required('client.approver', EMPTY_BRIEF_DATA)).toBe(true);
  });

  it.each([
    ['none', false],
    ['fixed', true],
    ['target', true],
  ])('deadline type %s makes the date required: %s', (type, expected) => {
    expect(required('commercial.deadline_date', withValues({ 'commercial.deadline_type': type }))).toBe(expected);
  });

  it.each([
    [['website'], false, false],
    [['website', 'other'], true, false],
    [['dashboard'], true, false],
    [['website', 'hardware'], true, true],
    [['website', '  '], false, false],
    [[], false, false],
  ])('engagement %j: systems rows %s, hardware rows %s', (kinds, systems, hardware) => {
    const data = withValues({ 'scope.engagement_kind': kinds });
    expect(required('scope.systems_scope', data)).toBe(systems);
    expect(required('technical.deployment_environment', data)).toBe(systems);
    for (const id of ['scope.hardware', 'scope.hardware_paid_upfront', 'commercial.hardware_line']) {
      expect(required(id, data), id).toBe(hardware);
    }
  });

  it.each([
    [undefined, false],
    [{ on: false, detail: '' }, false],
    [{ on: true, detail: '' }, true],
    // A wrong shape reads as unanswered, never as on.
    ['yes', false],
  ])('existing presence %j lights itself, the glossary and hosting: %s', (presence, expected) => {
    const data = presence === undefined ? EMPTY_BRIEF_DATA : withValues({ 'client.existing_presence': presence });
    for (const id of ['client.existing_presence', 'audience.glossary_source', 'technical.existing_hosting']) {
      expect(required(id, data), id).toBe(expected);
    }
  });

  it('counts a flag only when it is exactly true and a trigger only when it answers true', () => {
    const flagged = (value: unknown) =>
      ({ ...EMPTY_BRIEF_DATA, flags: { ticketing: value } }) as unknown as BriefData;
    expect(required('assets.wallet_pass_art', flagged(true))).toBe(true);
    expect(required('assets.wallet_pass_art', flagged('true'))).toBe(false);
    const sloppy = { ...getField('scope.systems_scope'), when: () => 1 as unknown as boolean };
    expect(isFieldRequired(sloppy, EMPTY_BRIEF_DATA)).toBe(false);
  });

  it('reads RTL languages and a Hebrew default locale from free text', () => {
    const data = (languages: string[], locale = 'English') =>
      withValues({ 'audience.languages': languages, 'audience.default_locale': locale, 'scope.payments': { on: true, detail: 'x' } });
    for (const languages of [['English', 'Arabic'], ['he'], ['ivrit'], ['he-IL'], ['עברית']]) {
      expect(required('content.native_review_contact', data(languages)), languages.join()).toBe(true);
    }
    for (const languages of [['English'], ['share', 'Farsi-free']]) {
      expect(required('content.native_review_contact', data(languages)), languages.join()).toBe(false);
    }
    expect(required('technical.payment_page_language', data(['Hebrew'], 'Hebrew'))).toBe(false);
    expect(required('technical.payment_page_language', data(['Hebrew'], 'English'))).toBe(true);
  });
});

describe('NOTHING_FURTHER_PATTERN', () => {
  it.each([
    ['Nothing further', true],
    ['nothing   further', true],
    ['NOTHING FURTHER.', true],
    ['  Nothing further  ', true],
    ['Nothing further!', false],
    ['Nothing further..', false],
    ['Nothing further to add', false],
    ['nothing', false],
  ])('%j matches after trimming: %s', (text, expected) => {
    expect(NOTHING_FURTHER_PATTERN.test(text.trim())).toBe(expected);
  });
});

describe('the structural hash', () => {
  it('computes SHA-256 over UTF-8 bytes', () => {
    expect(sha256Hex('')).toBe('e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855');
    expect(sha256Hex('abc')).toBe('ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
    // Two blocks, and a multi-byte character.
    expect(sha256Hex('abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq')).toBe(
      '248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1',
    );
    // Multi-byte text across block boundaries, checked against the platform's digest.
    const text = 'שלום ₪ — '.repeat(40);
    expect(sha256Hex(text)).toBe(createHash('sha256').update(text, 'utf8').digest('hex'));
  });

  it('serialises with sorted keys, no whitespace and only the escapes JSON needs', () => {
    expect(stableStringify({ b: [1, true, null], a: 'é"\\\n\u0001' })).toBe('{"a":"é\\"\\\\\\n\\u0001","b":[1,true,null]}');
    const text = stableStringify(specSkeleton(BRIEF_SPEC, SPEC_VERSION));
    expect(text.startsWith(
      '{"sections":[{"fields":[{"acceptsNothingFurther":false,"conditional":false,"id":"client.entity_name","kind":"composite","placeholders":["[NAME]","[NAME, or \\"same\\"]"],"req":"R","section":1,"shapeField":false},',
    )).toBe(true);
    expect(text.endsWith('"title":"Deal-breakers"}],"specVersion":"14.0.0"}')).toBe(true);
    expect(SPEC_SKELETON_SHA).toBe(sha256Hex(text));
  });

  it('moves with structure and not with prose or option order', () => {
    const edit = (change: (spec: BriefSpec) => BriefSpec) => computeSpecSha(change(BRIEF_SPEC), SPEC_VERSION);
    const mapFields = (spec: BriefSpec, id: string, patch: object): BriefSpec =>
      spec.map((section) => ({
        ...section,
        fields: section.fields.map((field) => (field.id === id ? { ...field, ...patch } : field)),
      }));
    const reworded = edit((spec) =>
      mapFields(spec, 'client.approver', { label: 'Who approves?', hint: 'Ask.', why: 'Because.' }),
    );
    expect(reworded).toBe(SPEC_SKELETON_SHA);
    const reordered = edit((spec) =>
      mapFields(spec, 'commercial.build_tier', {
        kind: { kind: 'choice', options: [...(getField('commercial.build_tier').kind as unknown as { options: readonly object[] }).options].reverse() },
      }),
    );
    expect(reordered).toBe(SPEC_SKELETON_SHA);
    expect(edit((spec) => mapFields(spec, 'client.approver', { req: 'O' }))).not.toBe(SPEC_SKELETON_SHA);
    expect(edit((spec) => mapFields(spec, 'client.approver', { placeholders: ['[NAME]'] }))).not.toBe(SPEC_SKELETON_SHA);
    expect(edit((spec) => mapFields(spec, 'scope.admin', { shapeField: undefined }))).not.toBe(SPEC_SKELETON_SHA);
    expect(computeSpecSha(BRIEF_SPEC, '14.0.1')).not.toBe(SPEC_SKELETON_SHA);
  });
});
