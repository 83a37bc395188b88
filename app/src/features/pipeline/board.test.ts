// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ProjectRow } from '@/lib/supabase';
import {
  agreementChip,
  agreementChips,
  boardStats,
  cardAssignees,
  greetingFor,
  stalledSentence,
  unplacedSentence,
  type BoardStats,
} from './board';
import { devFillCount, devFillProjects } from './devFill';

type P = Pick<ProjectRow, 'id' | 'name' | 'stage' | 'status'>;
const p = (id: string, stage: number, status: ProjectRow['status'] = 'active'): P => ({ id, name: `Project ${id}`, stage, status });

describe('boardStats', () => {
  it.each<[string, P[], [string, number][], BoardStats]>([
    ['empty', [], [], { live: 0, inFlight: 0, stalled: 0, longest: null, waitsPending: false }],
    [
      'archived projects count in no tile',
      [p('a', 3), p('x', 4, 'archived')],
      [['a', 2], ['x', 40]],
      { live: 1, inFlight: 1, stalled: 0, longest: { days: 2, name: 'Project a' }, waitsPending: false },
    ],
    [
      'unplaced projects are on the board, not in flight',
      [p('a', 9), p('b', 1), p('c', 6)],
      [],
      { live: 3, inFlight: 0, stalled: 0, longest: null, waitsPending: true },
    ],
    [
      '13 days is not stalled, 14 is',
      [p('a', 2), p('b', 5)],
      [['a', 13], ['b', 14]],
      { live: 2, inFlight: 2, stalled: 1, longest: { days: 14, name: 'Project b' }, waitsPending: false },
    ],
    [
      'of equal waits the first read keeps the place',
      [p('a', 2), p('b', 3)],
      [['a', 20], ['b', 20]],
      { live: 2, inFlight: 2, stalled: 2, longest: { days: 20, name: 'Project a' }, waitsPending: false },
    ],
    [
      'unknown days count in neither stall nor wait',
      [p('a', 2), p('b', 3)],
      [['b', 0]],
      { live: 2, inFlight: 2, stalled: 0, longest: { days: 0, name: 'Project b' }, waitsPending: true },
    ],
    [
      'before any history answers, the waits are pending rather than zero',
      [p('a', 2), p('b', 3, 'archived')],
      [],
      { live: 1, inFlight: 1, stalled: 0, longest: null, waitsPending: true },
    ],
  ])('%s', (_, projects, days, stats) => {
    expect(boardStats(projects, new Map(days))).toEqual(stats);
  });
});

describe('greetingFor', () => {
  it.each([
    [0, 'Good morning'],
    [11, 'Good morning'],
    [12, 'Good afternoon'],
    [17, 'Good afternoon'],
    [18, 'Good evening'],
  ])('at %i:30 says %s', (hour, greeting) => {
    expect(greetingFor(new Date(2026, 8, 1, hour, 30))).toBe(greeting);
  });
});

describe('agreement chips', () => {
  it.each<[string, boolean, string | null]>([
    ['draft', false, 'draft'],
    ['sent', false, 'sent'],
    ['viewed', false, 'sent'],
    ['signed', true, 'signed'],
    ['signed', false, 'awaiting countersign'],
    ['declined', false, null],
    ['void', true, null],
  ])('%s (countersigned %s) is %s', (status, countersigned, chip) => {
    expect(agreementChip(status, countersigned)).toBe(chip);
  });

  it('takes each project from its newest contract that yields a chip', () => {
    const chips = agreementChips(
      [
        { id: 'c4', project_id: 'p1', status: 'void' },
        { id: 'c3', project_id: 'p1', status: 'signed' },
        { id: 'c2', project_id: 'p1', status: 'draft' },
        { id: 'c1', project_id: null, status: 'sent' },
        { id: 'c0', project_id: 'p2', status: 'signed' },
      ],
      new Set(['c3']),
    );
    expect(Object.fromEntries(chips)).toEqual({ p1: 'signed', p2: 'awaiting countersign' });
  });
});

describe('cardAssignees', () => {
  const people = new Map([
    ['u1', 'Maya'],
    ['u2', 'Tom'],
  ]);
  it.each<[string, string | null, string | null, ReadonlyMap<string, string> | undefined, string[]]>([
    ['CM then developer', 'u1', 'u2', people, ['Maya', 'Tom']],
    ['one person in both seats appears once', 'u1', 'u1', people, ['Maya']],
    ['a departed CM leaves the developer', 'gone', 'u2', people, ['Tom']],
    ['nulls are left out', null, 'u1', people, ['Maya']],
    ['no profile map, no assignees', 'u1', 'u2', undefined, []],
  ])('%s', (_, cm, dev, map, names) => {
    expect(cardAssignees({ cm_id: cm, dev_id: dev }, map).map((a) => a.name)).toEqual(names);
  });
});

describe('header and lane sentences', () => {
  it('counts in the singular and the plural', () => {
    expect(stalledSentence(1)).toBe(
      '1 project has been sitting in the same stage past the stall line. Each column sorts its longest wait to the top.',
    );
    expect(stalledSentence(3)).toMatch(/^3 projects have been sitting/);
    expect(unplacedSentence([])).toBeNull();
    expect(unplacedSentence(['Ghost'])).toBe(
      '1 project sits at a stage this build does not know about, so the board cannot place it: Ghost.',
    );
    expect(unplacedSentence(['A', 'B'])).toBe(
      '2 projects sit at a stage this build does not know about, so the board cannot place them: A, B.',
    );
  });
});

describe('devFillProjects', () => {
  const now = new Date('2026-09-01T12:00:00Z');
  const real = [1, 2, 3].map((i) => ({ id: `r${i}` }) as ProjectRow);

  it('changes nothing in a release build', () => {
    expect(devFillProjects(real, { dev: false, search: '?fill=20', hash: '', now })).toBe(real);
  });

  it('adds synthetic projects up to the count in a development build', () => {
    const shown = devFillProjects(real, { dev: true, search: '?fill=20', hash: '', now });
    expect(shown).toHaveLength(20);
    expect(shown[3]).toMatchObject({
      id: 'devfill-0',
      slug: 'dev-fill-0',
      stage: 1,
      status: 'active',
      created_at: '2026-08-30T12:00:00.000Z',
    });
    expect(shown[3].name.endsWith(' — site')).toBe(true);
    expect(shown[3].client_name.endsWith(' · DEV FILL')).toBe(true);
    expect(shown[4]).toMatchObject({ id: 'devfill-1', stage: 2 });
  });

  it.each([
    ['?fill=20', '', 20],
    ['', '#/pipeline?fill=7', 7],
    ['?fill=5', '#/pipeline?fill=7', 5],
    ['?fill=abc', '', 0],
    ['?fill=500', '', 60],
    ['?fill=-3', '', 0],
    ['', '#/pipeline', 0],
  ])('search %s, hash %s asks for %i', (search, hash, count) => {
    expect(devFillCount(true, search, hash)).toBe(count);
  });
});
