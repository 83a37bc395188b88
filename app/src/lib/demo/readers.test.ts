// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import type { DataSurface, PlimAuditLogRow } from '@/lib/supabase';
import { DEMO_IDS as ID, createDemoClient, demoId, demoState, resetDemoStore, type DemoState } from '.';

beforeEach(() => resetDemoStore());

type Case = {
  readonly name: string;
  /** Extra rows that put the order's edge cases in the store. */
  readonly arrange?: (state: DemoState) => void;
  readonly read: (db: DataSurface) => Promise<readonly object[]>;
  readonly pick: (row: never) => unknown;
  readonly expected: readonly unknown[];
};

const audit = (suffix: string, at: string, table = 'costs', action: PlimAuditLogRow['action'] = 'update'): PlimAuditLogRow => ({
  id: demoId(suffix),
  at,
  actor_id: null,
  actor_role: null,
  actor_email: null,
  action,
  table_name: table,
  row_pk: 'x',
  diff: {},
  created_at: at,
});

const CASES: readonly Case[] = [
  {
    name: 'projects by stage, then deadline with none last',
    arrange: (s) => {
      s.projects.push({ ...s.projects[0], id: 'p-none', slug: 'p-none', deadline: null });
      s.projects.push({ ...s.projects[0], id: 'p-early', slug: 'p-early', deadline: '2026-10-01' });
    },
    read: (db) => db.listProjects(),
    pick: (row: { id: string }) => row.id,
    expected: [ID.projectArchived, 'p-early', ID.projectPlanning, 'p-none', ID.projectReview, ID.projectRelease],
  },
  {
    name: 'brief versions newest first by number',
    arrange: (s) => {
      for (const version of ['1.9', '1.10', '1.2']) {
        s.briefs.push({ ...s.briefs[0], id: `brief-${version}`, version, status: 'amended' });
      }
    },
    read: (db) => db.listBriefs(ID.projectPlanning),
    pick: (row: { version: string }) => row.version,
    expected: ['1.10', '1.9', '1.2', '1.0'],
  },
  {
    name: 'payments with a period first, newest period first, then newest created',
    read: (db) => db.listPayments({ clientId: ID.clientRetainer }),
    pick: (row: { kind: string; period_month: string | null }) => row.period_month ?? row.kind,
    expected: [...demoStatePeriods(), 'change_order', 'setup', 'setup', 'setup'],
  },
  {
    name: 'payments narrowed by client and project together',
    read: (db) => db.listPayments({ clientId: ID.clientDelivery, projectId: ID.projectPlanning }),
    pick: (row: { id: string }) => row.id,
    expected: [demoId('941'), demoId('904'), demoId('905'), demoId('906')],
  },
  {
    name: 'an empty payment filter equal to none',
    read: async (db) => {
      const [all, empty] = await Promise.all([db.listPayments(), db.listPayments({})]);
      return [{ same: JSON.stringify(all) === JSON.stringify(empty), count: all.length }];
    },
    pick: (row: { same: boolean; count: number }) => `${row.same}:${row.count}`,
    expected: ['true:13'],
  },
  {
    name: 'costs by category with none last, then name',
    arrange: (s) => {
      s.costs.push({ ...s.costs[0], id: 'c-none', name: 'Aardvark', category: null });
    },
    read: (db) => db.listCosts(),
    pick: (row: { category: string | null }) => row.category,
    expected: ['Admin', 'Admin', 'AI', 'Design', 'Design', 'Hosting', 'Hosting', 'Services', null],
  },
  {
    name: 'pricing add-ons high band before low',
    read: (db) => db.listPricingAddOns(),
    pick: (row: { band: string; sort_order: number }) => `${row.band}${row.sort_order}`,
    expected: ['high30', 'high40', 'low10', 'low20'],
  },
  {
    name: 'docs including archived, by category, sort order, title',
    read: (db) => db.listDocs(),
    pick: (row: { sort_order: number }) => row.sort_order,
    expected: [5, 6, 1, 2, 3, 4],
  },
  {
    name: 'clients by last update, newest first',
    read: (db) => db.listClients(),
    pick: (row: { id: string }) => row.id,
    expected: [ID.clientDelivery, ID.clientRetainer],
  },
  {
    name: 'transitions of one project, newest first',
    read: (db) => db.listTransitions(ID.projectPlanning),
    pick: (row: { from_stage: number; to_stage: number }) => `${row.from_stage}>${row.to_stage}`,
    expected: ['1>2', '2>1', '1>2', '0>1'],
  },
  {
    name: 'QA runs of one project, latest run first',
    read: (db) => db.listQaReports(ID.projectRelease),
    pick: (row: { run_number: number }) => row.run_number,
    expected: [2, 1],
  },
  {
    name: 'session metrics of one project, or all, newest window first',
    read: async (db) => [...(await db.listSessionMetrics(ID.projectReview)), ...(await db.listSessionMetrics())],
    pick: (row: { id: string }) => row.id,
    expected: [ID.metricsReviewAug, ID.metricsReviewJul, ID.metricsReviewAug, ID.metricsReviewJul, ID.metricsReleaseJul],
  },
  {
    name: 'the audit page after a cursor that shares its timestamp',
    arrange: (s) => {
      s.auditLog = [
        audit('a3', '2026-08-01T10:00:00.000Z'),
        audit('a2', '2026-08-01T10:00:00.000Z'),
        audit('a1', '2026-08-01T10:00:00.000Z'),
        audit('a0', '2026-07-31T10:00:00.000Z'),
      ];
    },
    read: (db) => db.listAuditLog({ before: { at: '2026-08-01T10:00:00.000Z', id: demoId('a3') }, limit: 2 }),
    pick: (row: { id: string }) => row.id,
    expected: [demoId('a2'), demoId('a1')],
  },
  {
    name: 'the audit page filtered by action, at most the limit',
    read: (db) => db.listAuditLog({ action: 'insert', limit: 3 }),
    pick: (row: { table_name: string }) => row.table_name,
    expected: ['client_interactions', 'retainer_payments', 'clients'],
  },
];

function demoStatePeriods(): string[] {
  // The five paid retainer months, newest first; computed from the seed itself.
  return demoState()
    .payments.filter((row) => row.kind === 'retainer')
    .map((row) => row.period_month as string);
}

describe('demo readers answer in the live orders', () => {
  it.each(CASES)('$name', async ({ arrange, read, pick, expected }) => {
    if (arrange) arrange(demoState());
    const rows = await read(createDemoClient().db);
    expect(rows.map((row) => pick(row as never))).toEqual(expected);
  });

  it('answers null for a missing row and hands out copies of the arrays', async () => {
    const db = createDemoClient().db;
    expect(await db.getProject('no-such-project')).toBeNull();
    expect(await db.getDoc('no-such-doc')).toBeNull();
    const first = await db.listProjects();
    (first as unknown[]).length = 0;
    expect(await db.listProjects()).toHaveLength(4);
  });

  it('reads through the new state after a reset, never a held one', async () => {
    const demo = createDemoClient();
    const before = demoState();
    before.projects.push({ ...before.projects[0], id: 'ephemeral' });
    demo.demo.reset();
    expect(demoState()).not.toBe(before);
    expect((await demo.db.listProjects()).map((row) => row.id)).not.toContain('ephemeral');
  });
});

describe('the demo history reader', () => {
  /** The table behind a proxy that counts the rows read out of it. */
  function countedTransitions(state: DemoState, projects: number): { reads: () => number } {
    const template = state.transitions[0]!;
    const rows = Array.from({ length: projects * 3 }, (_, i) => ({
      ...template,
      id: `t${i}`,
      project_id: `p${i % projects}`,
      created_at: new Date(Date.UTC(2026, 0, 1 + i)).toISOString(),
    }));
    let reads = 0;
    state.transitions = new Proxy(rows, {
      get(target, key, receiver) {
        if (typeof key === 'string' && /^\d+$/.test(key)) reads += 1;
        return Reflect.get(target, key, receiver);
      },
    });
    return { reads: () => reads };
  }

  it('answers every history asked in one turn out of one pass over the table', async () => {
    const projects = 200;
    const table = countedTransitions(demoState(), projects);
    const db = createDemoClient().db;
    const answers = await Promise.all(Array.from({ length: projects }, (_, i) => db.listTransitions(`p${i}`)));
    // A filter per project would read the table 200 times over.
    expect(table.reads()).toBeLessThanOrEqual(projects * 3);
    expect(answers[7]!.map((row) => row.id)).toEqual(['t407', 't207', 't7']);
    expect(answers.every((rows, i) => rows.every((row) => row.project_id === `p${i}`))).toBe(true);
  });

  it('sees a write made between two reads, and hands each caller its own array', async () => {
    const db = createDemoClient().db;
    const [first, second] = await Promise.all([db.listTransitions(ID.projectPlanning), db.listTransitions(ID.projectPlanning)]);
    expect(first).toEqual(second);
    expect(first).not.toBe(second);
    demoState().transitions.push({ ...first![0]!, id: 'later', created_at: '2099-01-01T00:00:00.000Z' });
    expect((await db.listTransitions(ID.projectPlanning))[0]?.id).toBe('later');
    expect(await db.listTransitions('no-such-project')).toEqual([]);
  });
});
