import { describe, expect, it } from 'vitest';
import type { GateCheck } from '@/lib/gates';
import type { AppRoleName } from '@/lib/supabase';
import {
  gateVerdict,
  myBuilds,
  needsAttention,
  needsBadgeCount,
  needsIsEmpty,
  ownsStage,
  sortNeeds,
  type GateVerdict,
  type HubProject,
  type NeedsInput,
  type NeedsRow,
} from './needs';

const ROLES: readonly AppRoleName[] = ['owner', 'cm', 'dev', 'qa', 'release_manager', 'contractor', 'partner'];

describe('ownsStage', () => {
  it.each<[AppRoleName | null, readonly number[]]>([
    ['owner', [1, 2, 3, 4, 5, 6, 7]],
    ['cm', [1]],
    ['dev', [1, 2, 3, 4, 5]],
    ['qa', [5]],
    ['release_manager', [6]],
    ['contractor', [3, 4]],
    ['partner', []],
    [null, []],
  ])('%s moves builds out of %j', (role, stages) => {
    expect([1, 2, 3, 4, 5, 6, 7].filter((s) => ownsStage(role, s))).toEqual(stages);
  });
});

const project = (id: string, over: Partial<HubProject> = {}): HubProject => ({
  id,
  name: `Project ${id}`,
  client_name: `Client ${id}`,
  stage: 3,
  status: 'active',
  cm_id: null,
  dev_id: null,
  ...over,
});

describe('myBuilds', () => {
  const ME = 'me';
  it.each<[string, AppRoleName | null, HubProject, boolean]>([
    ['a developer assigned at stage 6', 'dev', project('a', { stage: 6, dev_id: ME }), true],
    ['a developer not assigned at stage 6', 'dev', project('a', { stage: 6 }), false],
    ['a developer stewarding stage 2', 'dev', project('a', { stage: 2 }), true],
    ['a release manager at stage 6, assigned to nobody', 'release_manager', project('a', { stage: 6 }), true],
    ['a release manager at stage 5', 'release_manager', project('a', { stage: 5 }), false],
    ['a contractor at stage 3', 'contractor', project('a', { stage: 3 }), true],
    ['a contractor at stage 5', 'contractor', project('a', { stage: 5 }), false],
    ['a cm named as cm at stage 4', 'cm', project('a', { stage: 4, cm_id: ME }), true],
    ['the owner and an archived project', 'owner', project('a', { status: 'archived' }), false],
    ['an assigned developer and an archived project', 'dev', project('a', { status: 'archived', dev_id: ME }), false],
    ['a partner assigned', 'partner', project('a', { dev_id: ME }), false],
    ['no role', null, project('a', { dev_id: ME }), false],
  ])('%s', (_name, role, p, mine) => {
    expect(myBuilds(role, ME, [p], new Map()).map((b) => b.id)).toEqual(mine ? ['a'] : []);
  });

  it('sorts by the longest wait, a missing count as 0, then by name', () => {
    const projects = [project('x', { name: 'Bravo' }), project('y', { name: 'Alpha' }), project('z', { name: 'Charlie' }), project('w', { name: 'Delta' })];
    const days = new Map([
      ['x', 3],
      ['y', 3],
      ['z', 9],
    ]);
    expect(myBuilds('owner', null, projects, days).map((p) => p.name)).toEqual(['Charlie', 'Alpha', 'Bravo', 'Delta']);
  });
});

const check = (code: string, ok: boolean, label = `label of ${code}`): GateCheck => ({ code, ok, label }) as GateCheck;

describe('gateVerdict', () => {
  it('names the remedy of a failing check, else its label, and gives no verdict without a failing check', () => {
    expect(
      gateVerdict({ toStage: 5, checks: [check('GATE_NO_INTERNAL_TEST', false), check('GATE_UNKNOWN_CHECK', false), check('GATE_NO_QA_REPORT', true)] }),
    ).toEqual({ toStage: 5, failing: ['Import INTERNAL-TEST.md', 'label of GATE_UNKNOWN_CHECK'] });
    expect(gateVerdict({ toStage: 5, checks: [check('GATE_NO_INTERNAL_TEST', true)] })).toBeNull();
    expect(gateVerdict({ toStage: 5, checks: [] })).toBeNull();
  });
});

function input(over: Partial<NeedsInput>): NeedsInput {
  return { role: 'owner', profileId: 'me', projects: [], daysInStage: new Map(), gates: new Map(), ...over };
}

const keys = (rows: readonly NeedsRow[]) => rows.map((r) => r.key);

describe('needsAttention: work rows', () => {
  const stalled = project('s', { name: 'Kettle site', client_name: 'Kettle & Crumb', stage: 2 });
  const fresh = project('f', { stage: 2 });

  it.each<[number, boolean]>([
    [13, false],
    [14, true],
    [30, true],
  ])('a build %i days in its stage is stalled: %s', (days, listed) => {
    const rows = needsAttention(input({ projects: [stalled], daysInStage: new Map([['s', days]]) }));
    expect(rows).toEqual(
      listed
        ? [
            {
              key: 'stalled:s',
              group: 'work',
              title: `Kettle site has not moved in ${days} days`,
              detail: 'Kettle & Crumb · stage 2.',
              severity: 'attention',
              to: { at: 'project', projectId: 's' },
              action: 'Open the build',
            },
          ]
        : [],
    );
  });

  it('gives no stall row without a day count, and none for an archived project', () => {
    const archived = project('a', { status: 'archived' });
    expect(needsAttention(input({ projects: [stalled, archived], daysInStage: new Map([['a', 40]]) }))).toEqual([]);
  });

  it('takes the owner’s stall pool from the whole board and every other role’s from its own builds', () => {
    const board = [project('brief', { stage: 1 }), project('qa', { stage: 5 })];
    const days = new Map([
      ['brief', 20],
      ['qa', 20],
    ]);
    expect(keys(needsAttention(input({ role: 'owner', projects: board, daysInStage: days })))).toEqual(['stalled:brief', 'stalled:qa']);
    expect(keys(needsAttention(input({ role: 'qa', projects: board, daysInStage: days })))).toEqual(['stalled:qa']);
  });

  it('lists a red gate only for an own build whose verdict has failing items, urgent and first', () => {
    const mine = project('m', { name: 'Olive Row', stage: 4 });
    const gates = new Map<string, GateVerdict>([
      ['m', { toStage: 5, failing: ['Import INTERNAL-TEST.md', 'Re-run the floor', 'a third'] }],
      ['f', { toStage: 3, failing: ['not mine'] }],
    ]);
    const rows = needsAttention(input({ role: 'dev', projects: [mine, project('f', { stage: 6 })], gates, daysInStage: new Map([['m', 15]]) }));
    expect(keys(rows)).toEqual(['gate:m', 'stalled:m']);
    expect(rows[0]).toMatchObject({
      title: 'Olive Row cannot advance to stage 5',
      detail: 'Import INTERNAL-TEST.md · Re-run the floor',
      severity: 'urgent',
      action: 'Open the gate',
    });
    expect(needsAttention(input({ role: 'dev', projects: [mine], gates: new Map([['m', { toStage: 5, failing: [] }]]) }))).toEqual([]);
  });

  it('hands a release manager each stage-6 build to Evidence and a contractor each stage-3 or 4 build', () => {
    const board = [project('r', { name: 'Saffron ordering', stage: 6 }), project('b', { name: 'Tidewater', stage: 3 }), fresh];
    expect(needsAttention(input({ role: 'release_manager', projects: board }))).toEqual([
      {
        key: 'handoff:r',
        group: 'work',
        title: 'Saffron ordering is at Release',
        detail: 'The handoff pack is yours to accept — import it and read the evidence.',
        severity: 'attention',
        to: { at: 'evidence' },
        action: 'Open Evidence',
      },
    ]);
    expect(needsAttention(input({ role: 'contractor', projects: board }))).toEqual([
      {
        key: 'assigned:b',
        group: 'work',
        title: 'Tidewater is with you',
        detail: 'Stage 3 · the brief and the evidence are on the build.',
        severity: 'attention',
        to: { at: 'project', projectId: 'b' },
        action: 'Open the build',
      },
    ]);
  });

  it.each<AppRoleName | null>(['partner', null])('gives %s nothing', (role) => {
    const board = [project('r', { stage: 6, dev_id: 'me' })];
    expect(needsAttention(input({ role, projects: board, daysInStage: new Map([['r', 99]]) }))).toEqual([]);
  });

  it('gives each staff role only rows of groups this build derives', () => {
    const board = [1, 2, 3, 4, 5, 6, 7].map((stage) => project(`p${stage}`, { stage, dev_id: 'me', cm_id: 'me' }));
    const days = new Map(board.map((p) => [p.id, 20]));
    for (const role of ROLES) {
      for (const row of needsAttention(input({ role, projects: board, daysInStage: days }))) expect(row.group).toBe('work');
    }
  });
});

describe('sorting and the badge', () => {
  const row = (key: string, group: NeedsRow['group'], severity: NeedsRow['severity']): NeedsRow => ({
    key,
    group,
    severity,
    title: key,
    detail: key,
    to: { at: 'pipeline' },
    action: 'Open',
  });

  it('sorts by group, then severity, then key', () => {
    const rows = [
      row('b', 'housekeeping', 'calm'),
      row('z', 'work', 'attention'),
      row('a', 'work', 'attention'),
      row('y', 'work', 'urgent'),
      row('c', 'relationships', 'attention'),
      row('d', 'paper', 'calm'),
      row('e', 'money', 'attention'),
      row('f', 'money', 'urgent'),
    ];
    expect(keys(sortNeeds(rows))).toEqual(['f', 'e', 'd', 'y', 'a', 'z', 'c', 'b']);
  });

  it('counts calm rows in the badge, and an empty list is empty', () => {
    const rows = [row('a', 'housekeeping', 'calm'), row('b', 'work', 'attention')];
    expect(needsBadgeCount(rows)).toBe(2);
    expect(needsIsEmpty(rows)).toBe(false);
    expect(needsBadgeCount([])).toBe(0);
    expect(needsIsEmpty([])).toBe(true);
  });
});
