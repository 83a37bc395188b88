// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ROLE_LABELS } from '@/lib/roles';
import { houseDateTime } from '@/lib/format';
import type { ProjectRow, StageTransitionRow } from '@/lib/supabase';
import {
  NOTE_PROBLEM_MESSAGES,
  STAGE_META,
  buildBoard,
  daysBetween,
  daysInStage,
  evidenceChips,
  isStalled,
  joinRoleLabels,
  moveAuthoritySentence,
  moveRoles,
  movesFrom,
  stageEnteredAt,
  stageLabel,
  stageMeta,
  stageStrip,
  validateBounceNote,
} from './model';

type BoardRow = Pick<ProjectRow, 'stage' | 'status' | 'name'>;
const card = (name: string, stage: number, status: ProjectRow['status'] = 'active'): BoardRow => ({ name, stage, status });
const hop = (from: number, to: number, at: string): Pick<StageTransitionRow, 'from_stage' | 'to_stage' | 'created_at'> => ({
  from_stage: from,
  to_stage: to,
  created_at: at,
});

describe('stage names', () => {
  it.each([
    [5, '5 · QA review'],
    [1, '1 · Brief'],
    [9, 'Stage 9'],
    [0, 'Stage 0'],
  ])('stageLabel(%s) is %s', (stage, label) => {
    expect(stageLabel(stage)).toBe(label);
  });

  it('every column subtitle is a prefix of its owner text', () => {
    for (const m of STAGE_META) expect(m.owner.startsWith(m.ownerShort)).toBe(true);
    expect(stageMeta(3)).toMatchObject({ name: 'Build', ownerShort: 'Fable as PM' });
    expect(stageMeta(8)).toBeNull();
  });
});

describe('time in stage', () => {
  const project = { stage: 2, created_at: '2026-08-01T09:00:00Z' };

  it('counts from the newest entry into the current stage', () => {
    const history = [
      hop(0, 1, '2026-08-01T09:00:00Z'),
      hop(1, 2, '2026-08-03T09:00:00Z'),
      hop(2, 1, '2026-08-05T09:00:00Z'),
      hop(1, 2, '2026-08-07T09:00:00Z'),
    ];
    expect(stageEnteredAt(project, history)).toBe('2026-08-07T09:00:00Z');
    expect(daysInStage(project, history, new Date('2026-08-20T09:00:00Z'))).toBe(13);
  });

  it('falls back to the project creation time when no transition reaches its stage', () => {
    expect(stageEnteredAt(project, [hop(0, 1, '2026-08-01T09:00:00Z')])).toBe('2026-08-01T09:00:00Z');
  });

  it.each([
    ['23:59 to 00:01 the next day', '2026-08-01T23:59:00Z', '2026-08-02T00:01:00Z', 1],
    ['a clock earlier than the instant', '2026-08-05T00:00:00Z', '2026-08-01T00:00:00Z', 0],
    ['an unparseable instant', 'not a date', '2026-08-01T00:00:00Z', 0],
    ['13 days', '2026-08-01T12:00:00Z', '2026-08-14T08:00:00Z', 13],
  ])('%s', (_name, from, now, days) => {
    expect(daysBetween(from, new Date(now))).toBe(days);
  });

  it.each([
    [13, false],
    [14, true],
    [30, true],
  ])('%s days stalled: %s', (days, stalled) => {
    expect(isStalled(days)).toBe(stalled);
  });
});

describe('buildBoard', () => {
  it('gives seven empty columns for no projects', () => {
    const board = buildBoard([]);
    expect(board.columns.map((c) => c.stage)).toEqual([1, 2, 3, 4, 5, 6, 7]);
    expect(board.columns.every((c) => c.projects.length === 0)).toBe(true);
  });

  it('holds archived and unplaced projects off the columns and orders each column', () => {
    const rows = [
      card('Zeta', 3),
      card('Alpha', 3),
      card('Hot', 3),
      card('Stray', 9),
      card('Gone', 3, 'archived'),
      card('On hold', 2, 'on_hold'),
    ];
    const board = buildBoard(rows, (p) => (p.name === 'Hot' ? 5 : 0));
    expect(board.columns[2].projects.map((p) => p.name)).toEqual(['Hot', 'Alpha', 'Zeta']);
    expect(board.columns[1].projects.map((p) => p.name)).toEqual(['On hold']);
    expect(board.unplaced.map((p) => p.name)).toEqual(['Stray']);
    expect(board.archived.map((p) => p.name)).toEqual(['Gone']);
  });
});

describe('stageStrip', () => {
  it('counts visits and bounces of a project that came back', () => {
    const strip = stageStrip({ stage: 2 }, [
      hop(0, 1, 'a'),
      hop(1, 2, 'b'),
      hop(2, 1, 'c'),
      hop(1, 2, 'd'),
    ]);
    expect(strip.slice(0, 3).map(({ stage, state, visits, bouncedIn, bouncedOut }) => ({ stage, state, visits, bouncedIn, bouncedOut }))).toEqual([
      { stage: 1, state: 'done', visits: 2, bouncedIn: 1, bouncedOut: 0 },
      { stage: 2, state: 'current', visits: 2, bouncedIn: 0, bouncedOut: 1 },
      { stage: 3, state: 'ahead', visits: 0, bouncedIn: 0, bouncedOut: 0 },
    ]);
    expect(strip).toHaveLength(7);
  });

  it('does not count an unsanctioned backward row as a bounce', () => {
    const strip = stageStrip({ stage: 3 }, [hop(4, 3, 'x')]);
    expect(strip[2]).toMatchObject({ visits: 1, bouncedIn: 0 });
    expect(strip[3]).toMatchObject({ bouncedOut: 0 });
  });
});

describe('moves', () => {
  it.each([
    [0, []],
    [8, []],
    [7, []],
    [3, [[3, 4, false], [3, 2, true]]],
    [5, [[5, 6, false], [5, 4, true]]],
    [2, [[2, 3, false], [2, 1, true]]],
  ] as const)('movesFrom(%s)', (from, expected) => {
    expect(movesFrom(from).map((m) => [m.from, m.to, m.bounce])).toEqual(expected);
  });

  it.each([
    [4, 3, []],
    [6, 5, ['owner', 'release_manager']],
    [5, 4, ['owner', 'dev', 'qa']],
    [1, 2, ['owner', 'cm', 'dev']],
    [1, 3, []],
    [0, 1, []],
  ] as const)('moveRoles(%s, %s)', (from, to, roles) => {
    expect(moveRoles(from, to)).toEqual(roles);
  });

  it.each([
    [[], 'nobody'],
    [['Owner'], 'Owner'],
    [['Owner', 'Developer'], 'Owner or Developer'],
    [['Owner', 'Developer', 'QA'], 'Owner, Developer or QA'],
  ])('joinRoleLabels(%j)', (labels, phrase) => {
    expect(joinRoleLabels(labels)).toBe(phrase);
  });

  it('words the authority of a forward move and a bounce', () => {
    const label = (r: keyof typeof ROLE_LABELS) => ROLE_LABELS[r];
    const [into3] = movesFrom(2);
    expect(moveAuthoritySentence(into3, label)).toBe('Owner or Developer advances to 3.');
    const bounce = movesFrom(5)[1];
    expect(moveAuthoritySentence(bounce, label)).toBe('Owner, Developer or QA sends back 5 → 4.');
  });
});

describe('evidenceChips', () => {
  it.each<[string, Record<string, unknown>, unknown[]]>([
    ['a bounce receipt shows nothing', { bounce: true, from_stage: 5, to_stage: 4 }, []],
    [
      'a commit is shortened to 7 characters',
      { internal_test_id: 'it-1', run_number: 3, commit_sha: '0123456789abcdef0123456789abcdef01234567', branch: 'main' },
      [
        { key: 'run_number', label: 'run', value: '3' },
        { key: 'commit_sha', label: 'commit', value: '0123456' },
        { key: 'branch', label: 'branch', value: 'main' },
      ],
    ],
    ['a flag reads as its name alone', { plan_approved: true }, [{ key: 'plan_approved', label: 'plan approved', value: '' }]],
    [
      'empty values are skipped, objects print as JSON, false prints',
      { plan_url: '', spec_version: null, extra_facts: { a: 1 }, gated: false, launched_at: '2026-08-10T10:00:00Z' },
      [
        { key: 'extra_facts', label: 'extra facts', value: '{"a":1}' },
        { key: 'gated', label: 'gated', value: 'false' },
        { key: 'launched_at', label: 'launched', value: houseDateTime('2026-08-10T10:00:00Z') },
      ],
    ],
  ])('%s', (_name, receipt, chips) => {
    expect(evidenceChips(receipt)).toEqual(chips);
  });

  it('prints a stored time or date in the house formats, never as the raw ISO text', () => {
    const [launched, due] = evidenceChips({ launched_at: '2026-12-16T00:34:54.294Z', due: '2026-12-20' });
    expect(launched?.value).toMatch(/^1[56] Dec 2026 · \d{2}:\d{2}$/);
    expect(due?.value).toBe('20 Dec 2026');
  });
});

describe('validateBounceNote', () => {
  it.each([
    ['', 'empty'],
    ['   ', 'empty'],
    [null, 'empty'],
    ['  abcdefghijk  ', 'too-short'],
    ['abcdefghijkl', null],
    ['no', 'too-short'],
  ] as const)('%j → %s', (note, problem) => {
    expect(validateBounceNote(note)).toBe(problem);
  });

  it('names the floor in its sentence', () => {
    expect(NOTE_PROBLEM_MESSAGES['too-short']).toBe(
      'Say what has to change, in a sentence someone else can act on (at least 12 characters).',
    );
  });
});
