// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  EMPTY_BRIEF_DATA,
  asList,
  asTable,
  beyondAWebsite,
  bumpForChanges,
  byVersionNewestFirst,
  compareVersions,
  displayStoredVersion,
  displayVersion,
  getField,
  isBlankText,
  isUnfilled,
  nextVersion,
  nextVersionForChanges,
  parseBriefData,
  parseVersion,
  safeNextVersion,
  safeParseBriefData,
  shipsRtlLocale,
  type BriefValue,
} from '.';

const payload = (patch: Record<string, unknown> = {}) => ({
  values: {},
  assets: {},
  flags: {},
  tbd: [],
  signOff: null,
  amendments: [],
  ...patch,
});

describe('parseBriefData', () => {
  it('keeps each value in the first shape it fits and drops undeclared keys', () => {
    const data = parseBriefData(
      payload({
        extra: 'gone',
        values: {
          toggle: { on: true, detail: 'x', stray: 1 },
          contact: { name: 'A', channel: 'B' },
          composite: { who: 'A', turnaround: 'B' },
          empty: [],
          table: [{ a: 'b' }],
        },
        flags: { ticketing: true, unknownFlag: true },
      }),
    );
    expect(data).not.toHaveProperty('extra');
    expect(data.values.toggle).toEqual({ on: true, detail: 'x' });
    expect(data.values.contact).toEqual({ name: 'A', channel: 'B' });
    expect(data.values.composite).toEqual({ who: 'A', turnaround: 'B' });
    expect(asList(data.values.empty)).toEqual([]);
    expect(asTable(data.values.empty)).toEqual([]);
    expect(data.values.table).toEqual([{ a: 'b' }]);
    expect(data.flags).toEqual({ ticketing: true });
  });

  it.each([
    ['a missing member', (() => { const p: Record<string, unknown> = payload(); delete p.amendments; return p; })()],
    ['an unknown asset status', payload({ assets: { 'assets.logo': { status: 'maybe' } } })],
    ['a value of no shape', payload({ values: { x: { on: true, detail: 5 } } })],
    ['a sign-off without initials', payload({ signOff: { cm_name: 'A', date: '2026-01-01', brief_version: '1.0' } })],
  ])('refuses %s', (_name, input) => {
    expect(() => parseBriefData(input)).toThrow();
    expect(safeParseBriefData(input).ok).toBe(false);
  });

  it('checks the amendment date shape but leaves the TBD date to the lint', () => {
    const amendment = {
      from_version: '1.0', to_version: '1.1', bump: 'minor', date: '2026-8-01',
      changes: [], reason: 'r', impact: 'none', cm_initials: 'CM',
    };
    const refused = safeParseBriefData(payload({ amendments: [amendment] }));
    expect(refused.ok).toBe(false);
    if (!refused.ok) expect(refused.error.issues[0].message).toBe('expected an ISO YYYY-MM-DD date');
    const tbd = { item: 'Logo', owner: 'Dana', due_date: '2026-8-01', cm_initials: 'CM' };
    expect(safeParseBriefData(payload({ tbd: [tbd] })).ok).toBe(true);
  });
});

describe('isBlankText', () => {
  it.each([
    [undefined, [], true],
    ['   ', [], true],
    ['  TBD ', [], true],
    ['N/A', [], true],
    ['—', [], true],
    ['[NAME]', [], true],
    ['[ANY SLOT]', [], true],
    ['Dana [ROLE]', ['[ROLE]'], true],
    ['Dana [ROLE]', [], false],
    ['[a] and [b]', [], false],
    ['none', [], false],
    ['Nothing further', [], false],
  ])('%j with placeholders %j is unfilled: %s', (raw, placeholders, expected) => {
    expect(isBlankText(raw, placeholders)).toBe(expected);
  });
});

describe('isUnfilled', () => {
  const cases: [string, BriefValue | undefined, boolean][] = [
    ['commercial.retainer', { on: false, detail: '' }, false],
    ['scope.enquiries', { on: true }, false],
    ['scope.booking', { on: true, detail: 'sometimes' }, true],
    ['scope.booking', { on: true, detail: 'human' }, false],
    ['scope.admin', { on: true, detail: ' ' }, true],
    ['scope.admin', 'yes', true],
    ['design.references_loved', ['https://a.example — because', ' '], true],
    ['design.references_loved', ['https://a.example — because', 'https://b.example — because'], false],
    ['technical.domain', { domain: 'a.example', owner: 'Client', registrar: '' }, false],
    ['technical.domain', { domain: 'a.example', owner: '' }, true],
    ['legal.refund_terms', {
      cancellation_window: '14 days', how_to_cancel: 'Email', refund_timeline: '5 days',
      cancellation_fee: 'none', client_written_confirmation: 'Email on 2026-08-01',
    }, false],
    ['audience.visitor_and_device', { visitor: 'Locals', device: 'tablet' }, true],
    ['audience.visitor_and_device', { visitor: 'Locals', device: 'mix' }, false],
    ['commercial.build_tier', 'frontend_only', false],
    ['commercial.build_tier', 'hardware', true],
    ['legal.analytics', ['nonsense'], true],
    ['scope.hardware_paid_upfront', false, true],
    ['scope.hardware_paid_upfront', true, false],
    ['client.primary_contact', { name: 'Dana', channel: '' }, true],
    ['client.primary_contact', { name: 'Dana', channel: '050-0000000' }, false],
    ['audience.register_per_language', [], true],
    ['audience.register_per_language', [{ language: 'English', register: '' }], true],
    ['scope.hardware', [{ device: 'Tablet', quantity: '2' }], false],
    ['scope.not_covered', 'nothing  further.', false],
    ['client.what_the_business_does', 'Nothing further', false],
    ['client.what_the_business_does', '[PARAGRAPH]', true],
    ['legal.privacy_contact', 'not an address', false],
    ['assets.logo', undefined, false],
  ];
  it.each(cases)('%s = %j is unfilled: %s', (id, value, expected) => {
    expect(isUnfilled(getField(id), value)).toBe(expected);
  });
});

describe('readers and triggers', () => {
  const withList = (id: string, list: string[]) => ({ ...EMPTY_BRIEF_DATA, values: { [id]: list } });
  it.each([
    [['website'], false],
    [[], false],
    [['website', '  '], false],
    [['other'], true],
  ])('beyondAWebsite(%j) is %s', (kinds, expected) => {
    expect(beyondAWebsite(withList('scope.engagement_kind', kinds))).toBe(expected);
  });

  it.each([
    [['English', 'Arabic'], true],
    [['he'], true],
    [['ivrit'], true],
    [['English'], false],
  ])('shipsRtlLocale(%j) is %s', (languages, expected) => {
    expect(shipsRtlLocale(withList('audience.languages', languages))).toBe(expected);
  });
});

describe('versions', () => {
  it.each([
    ['1.0', { major: 1, minor: 0 }],
    [' v2.3 ', { major: 2, minor: 3 }],
    ['10.12', { major: 10, minor: 12 }],
    ['9007199254740991.0', { major: Number.MAX_SAFE_INTEGER, minor: 0 }],
    ['0.0', { major: 0, minor: 0 }],
    ['10.0', { major: 10, minor: 0 }],
    ['v01.02', { major: 1, minor: 2 }],
    ['1.00', { major: 1, minor: 0 }],
    ['007.010', { major: 7, minor: 10 }],
  ])('parses %j', (text, expected) => {
    expect(parseVersion(text)).toEqual(expected);
  });

  it.each([
    '1',
    '1.0-draft',
    'v1.2.3',
    'V1.0',
    '',
    'v1.Infinity',
    `v1.${'9'.repeat(400)}`,
    '1.9007199254740993',
    '9007199254740992.0',
    'abc',
  ])('refuses %j with the house message', (text) => {
    expect(() => parseVersion(text)).toThrow(
      `Not a brief version: "${text}". Expected MAJOR.MINOR, e.g. 1.0 or v1.2.`,
    );
  });

  it.each([
    ['1.2', 'v1.2'],
    ['v01.02', 'v1.2'],
    ['1.01', 'v1.1'],
    [' v2.3 ', 'v2.3'],
  ])('displays %j as %j', (stored, shown) => {
    expect(displayVersion(stored)).toBe(shown);
    expect(displayStoredVersion(stored)).toBe(shown);
  });

  // A screen shows what it cannot read as it is, with no "v" added.
  it.each(['abc', '1.0-draft', ''])('shows the stored version %j as it is', (stored) => {
    expect(displayStoredVersion(stored)).toBe(stored);
  });

  it.each([
    ['1.0', 'minor', '1.1'],
    ['1.9', 'minor', '1.10'],
    ['1.3', 'major', '2.0'],
    ['v01.02', 'major', '2.0'],
    ['1.01', 'minor', '1.2'],
  ] as const)('steps %j by a %s bump to %j', (current, bump, next) => {
    expect(nextVersion(current, bump)).toBe(next);
    expect(safeNextVersion(current, bump)).toEqual({ ok: true, version: next });
  });

  it.each([
    [' v1.2', '1.02', 0],
    ['v1.2', '1.2', 0],
    ['1.10', '1.9', 1],
    ['2.0', '1.10', 1],
    ['01.9', '1.10', -1],
  ])('compares %j with %j as %i', (a, b, sign) => {
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
  });

  it('orders numerically', () => {
    expect(['1.9', '1.10', '1.2', '2.0'].sort(compareVersions)).toEqual(['1.2', '1.9', '1.10', '2.0']);
  });

  it.each([
    ['1.9007199254740991', 'minor'],
    ['9007199254740991.4', 'major'],
  ] as const)('refuses the step past the largest number from %s (%s)', (current, bump) => {
    expect(() => nextVersion(current, bump)).toThrow(`has no next ${bump} version`);
    expect(safeNextVersion(current, bump)).toEqual({ ok: false, message: expect.stringContaining(`has no next ${bump} version`) });
  });

  it('gives the reason a stored version has no next one instead of throwing', () => {
    expect(safeNextVersion('abc', 'minor')).toEqual({
      ok: false,
      message: 'Not a brief version: "abc". Expected MAJOR.MINOR, e.g. 1.0 or v1.2.',
    });
  });

  it.each([
    [[], 'minor'],
    [['scope.integrations'], 'minor'],
    [['scope.integrations', 'audience.languages'], 'major'],
    [['scope.retired_row'], 'minor'],
  ])('bumpForChanges(%j) is %s', (ids, bump) => {
    expect(bumpForChanges(ids)).toBe(bump);
  });

  it('orders brief rows newest first by number, a malformed version last', () => {
    const rows = ['1.2', 'draft', '1.10', '2.0', '1.9'].map((version) => ({ version }));
    expect(rows.sort(byVersionNewestFirst).map((row) => row.version)).toEqual(['2.0', '1.10', '1.9', '1.2', 'draft']);
  });

  it('proposes the version and bump together', () => {
    expect(nextVersionForChanges('1.4', ['commercial.deadline_date'])).toEqual({ version: '2.0', bump: 'major' });
  });
});
