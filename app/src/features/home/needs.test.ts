// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { AgreementBundle, AgreementRow } from '@/lib/data';
import { demoState } from '@/lib/demo';
import { houseDate } from '@/lib/format';
import type { GateCheck } from '@/lib/gates';
import type { AppRoleName, ChangeOrderRow, ClientRow, ExchangeRateRow, PaymentRow } from '@/lib/supabase';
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
  client_id: null,
  client_monthly_price: null,
  currency: 'ILS',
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

const NOW = new Date('2026-09-01T10:00:00Z');

function input(over: Partial<NeedsInput>): NeedsInput {
  return {
    role: 'owner',
    profileId: 'me',
    now: NOW,
    clients: [],
    projects: [],
    orders: [],
    transitions: [],
    daysInStage: new Map(),
    gates: new Map(),
    ...over,
  };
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

});

// Small rows over the demo store's shapes, each changed only where a case needs it.
const seed = demoState();
const clientRow = (id: string, over: Partial<ClientRow> = {}): ClientRow => ({
  ...seed.clients[0]!,
  id,
  business_name: `Business ${id}`,
  stage: 'in_delivery',
  currency: 'ILS',
  monthly_retainer: null,
  last_contacted_at: NOW.toISOString(),
  target_launch_date: null,
  ...over,
});
const paymentRow = (id: string, over: Partial<PaymentRow> = {}): PaymentRow => ({
  ...seed.payments[0]!,
  id,
  client_id: 'c1',
  project_id: null,
  change_order_id: null,
  kind: 'setup',
  sequence: 1,
  period_month: null,
  amount: 4800,
  currency: 'ILS',
  status: 'invoiced',
  due_date: null,
  invoice_ref: 'INV-1',
  invoiced_at: '2026-08-01T10:00:00Z',
  paid_at: null,
  ...over,
});
const orderRow = (id: string, over: Partial<ChangeOrderRow> = {}): ChangeOrderRow => ({
  ...seed.changeOrders[0]!,
  id,
  client_id: 'c1',
  project_id: null,
  title: `Order ${id}`,
  currency: 'ILS',
  monthly_delta: null,
  status: 'quoted',
  brief_amendment_id: null,
  ...over,
});
const contract = (id: string, over: Partial<AgreementRow> = {}): AgreementBundle => ({
  agreement: { ...seed.agreements[0]!, id, subject_kind: 'client', status: 'sent', ...over },
  events: [],
  signature: null,
});
const FOUNDERS = contract('f', { subject_kind: 'internal', status: 'signed', project_name: "Shareholders' Agreement" });
const freshRate = (currency: ExchangeRateRow['currency'], hoursOld = 1): ExchangeRateRow => ({
  currency,
  ils_rate: 3.7,
  updated_by: null,
  updated_at: new Date(NOW.getTime() - hoursOld * 3_600_000).toISOString(),
});
const FRESH_RATES = [freshRate('USD'), freshRate('EUR'), freshRate('GBP')];

/** A ledger handed in the way the hook hands it: stored rows, and the same for the overdue derivation. */
const ledger = (rows: PaymentRow[]) => ({ payments: rows, ledgerWithRetainers: rows });

describe('needsAttention: money rows', () => {
  const clients = [clientRow('c1', { business_name: 'Kettle & Crumb' })];

  it.each<[string, string, string, NeedsRow['severity']]>([
    ['2026-08-31', 'Kettle & Crumb — ₪4,800 overdue', '1 day past due.', 'attention'],
    ['2026-08-30', 'Kettle & Crumb — ₪4,800 overdue', '2 days past due.', 'attention'],
    ['2026-08-27', 'Kettle & Crumb — ₪4,800 overdue', '5 days past due — past the three-day line; work pauses.', 'urgent'],
  ])('a row due %s reads “%s”, “%s”', (due, title, detail, severity) => {
    const rows = needsAttention(input({ clients, ...ledger([paymentRow('p1', { due_date: due })]) }));
    expect(rows).toEqual([
      { key: 'overdue:payment:p1', group: 'money', title, detail, severity, to: { at: 'client', clientId: 'c1' }, action: 'Open the client' },
    ]);
  });

  it('names the thirty-day line past 30 days, and a client it cannot name as “A client”', () => {
    const rows = needsAttention(input({ clients: [], ...ledger([paymentRow('p1', { due_date: '2026-08-01', amount: 300, currency: 'USD' })]) }));
    expect(rows.map((r) => [r.title, r.detail, r.severity])).toEqual([
      ['A client — $300 overdue', '31 days past due — past the thirty-day termination line.', 'urgent'],
    ]);
  });

  it('gives one billing row naming the first three things to invoice', () => {
    const accepted = (id: string, title: string) => orderRow(id, { status: 'accepted', accepted_at: '2026-08-20T10:00:00Z', title, brief_amendment_id: 'am' });
    const orders = [accepted('o1', 'Gift cards'), accepted('o2', 'Menu'), accepted('o3', 'Events'), accepted('o4', 'Jobs')];
    const [row] = needsAttention(input({ clients, orders, ...ledger([]) }));
    expect(row).toMatchObject({ key: 'to-invoice', title: '4 invoices to raise', to: { at: 'clients', focus: 'billing' }, action: 'Open the billing queue' });
    expect(row!.detail).toBe('Change order · Events · Change order · Gift cards · Change order · Jobs');
    expect(needsAttention(input({ clients, orders: orders.slice(0, 1), ...ledger([]) }))[0]!.title).toBe('1 invoice to raise');
  });

  it('derives no money row before the ledger is read, and none from a settled row', () => {
    expect(needsAttention(input({ clients, orders: [orderRow('o1', { status: 'accepted', brief_amendment_id: 'am' })] }))).toEqual([]);
    const settled = [paymentRow('p1', { due_date: '2026-08-01', status: 'paid', paid_at: '2026-08-02T10:00:00Z' }), paymentRow('p2', { due_date: '2026-08-01', status: 'written_off' })];
    expect(needsAttention(input({ clients, ...ledger(settled) }))).toEqual([]);
  });
});

describe('needsAttention: paper rows', () => {
  const contracts = [contract('d1', { status: 'draft' }), contract('d2', { status: 'draft' }), contract('s1', { status: 'sent' }), contract('v1', { status: 'viewed' }), FOUNDERS];
  const paper = (role: AppRoleName, over: Partial<NeedsInput>) => needsAttention(input({ role, ...over })).map((r) => [r.key, r.title]);

  it.each<[string, AppRoleName, Partial<NeedsInput>, string[][]]>([
    ['the owner with one draft still to countersign', 'owner', { contracts, studioSignedIds: new Set(['d1']) }, [['countersign', '1 contract awaiting your signature']]],
    ['the owner before the countersignatures are known', 'owner', { contracts }, []],
    ['the cm with two out for signature', 'cm', { contracts, studioSignedIds: new Set() }, [['out-for-signature', '2 contracts out for signature']]],
    ['the owner, every draft countersigned, none out counted', 'owner', { contracts, studioSignedIds: new Set(['d1', 'd2']) }, []],
    ['the owner before the contract list lands', 'owner', { studioSignedIds: new Set() }, []],
    [
      'the owner with no signed founders’ agreement',
      'owner',
      { contracts: [contract('x', { subject_kind: 'internal', status: 'draft', project_name: "Shareholders' Agreement" })], studioSignedIds: new Set(['x']) },
      [['founders-agreement', 'The founders’ agreement is not signed']],
    ],
    ['the cm with no signed founders’ agreement', 'cm', { contracts: [], studioSignedIds: new Set() }, []],
  ])('%s', (_name, role, over, expected) => {
    expect(paper(role, over)).toEqual(expected);
  });

  it('keeps the founders’ row calm and leads it to the internal contracts', () => {
    const [row] = needsAttention(input({ contracts: [], studioSignedIds: new Set() }));
    expect(row).toEqual({
      key: 'founders-agreement',
      group: 'paper',
      title: 'The founders’ agreement is not signed',
      detail: 'The studio’s own paper — the one contract nobody outside is waiting on.',
      severity: 'calm',
      to: { at: 'contracts', kind: 'internal' },
      action: 'Open the internal contracts',
    });
  });

  it.each<AppRoleName>(['owner', 'cm'])('lists accepted or delivered change orders with no brief amendment for %s', (role) => {
    const orders = [
      orderRow('o1', { status: 'accepted', title: 'Gift cards' }),
      orderRow('o2', { status: 'delivered', title: 'Menu' }),
      orderRow('o3', { status: 'accepted', title: 'Amended', brief_amendment_id: 'am' }),
      orderRow('o4', { status: 'quoted', title: 'Only quoted' }),
    ];
    const rows = needsAttention(input({ role, orders })).filter((r) => r.key === 'unamended-orders');
    expect(rows).toEqual([
      {
        key: 'unamended-orders',
        group: 'paper',
        title: '2 accepted change orders with no brief amendment',
        detail: 'Gift cards · Menu',
        severity: 'attention',
        to: { at: 'clients', focus: 'billing' },
        action: 'Open the change orders',
      },
    ]);
  });
});

describe('needsAttention: relationships and housekeeping', () => {
  it.each<[string, Partial<ClientRow>, [string, string, string] | null]>([
    ['a lead never contacted', { stage: 'lead', last_contacted_at: null }, ['cold:c1', 'Business c1 has gone quiet', 'Nobody has recorded a conversation with them yet.']],
    ['a lead last heard from 15 days ago', { stage: 'in_talks', last_contacted_at: '2026-08-17T09:00:00Z' }, ['cold:c1', 'Business c1 has gone quiet', 'Nothing logged in over 14 days.']],
    ['a lead heard from 10 days ago', { stage: 'lead', last_contacted_at: '2026-08-22T10:00:00Z' }, null],
    ['a signed client launching in 10 days', { stage: 'signed', target_launch_date: '2026-09-11' }, ['launch:c1', 'Business c1 launches soon', `Target launch ${houseDate('2026-09-11')}.`]],
    ['a client whose launch date has passed', { stage: 'in_delivery', target_launch_date: '2026-08-20' }, ['launch:c1', 'Business c1 launches soon', `Target launch ${houseDate('2026-08-20')}.`]],
    ['a client launching in 30 days', { stage: 'in_delivery', target_launch_date: '2026-10-01' }, null],
    ['a launched client with a past date', { stage: 'launched', target_launch_date: '2026-08-20' }, null],
  ])('%s', (_name, over, expected) => {
    const rows = needsAttention(input({ clients: [clientRow('c1', over)] }));
    expect(rows.map((r) => [r.key, r.title, r.detail])).toEqual(expected ? [expected] : []);
    for (const row of rows) expect(row).toMatchObject({ group: 'relationships', severity: 'attention', to: { at: 'client', clientId: 'c1' }, action: 'Open the client' });
  });

  it.each<[string, ExchangeRateRow[] | undefined, string | null]>([
    ['every rate fresh', FRESH_RATES, null],
    ['one rate 20 hours old', [freshRate('USD'), freshRate('EUR'), freshRate('GBP', 20)], 'GBP rate is stale'],
    ['one never set and one missing', [freshRate('USD'), { ...freshRate('EUR'), ils_rate: 0 }], 'EUR, GBP rates are stale'],
    ['no rate list read', undefined, null],
  ])('rates with %s', (_name, rates, title) => {
    const rows = needsAttention(input({ ...(rates ? { rates } : {}) }));
    expect(rows).toEqual(
      title === null
        ? []
        : [
            {
              key: 'fx-stale',
              group: 'housekeeping',
              title,
              detail: 'Every converted total on Costs, Insights and Economics is read through them.',
              severity: 'calm',
              to: { at: 'costs' },
              action: 'Open Costs',
            },
          ],
    );
  });
});

describe('needsAttention: who is handed the books', () => {
  const everything: Partial<NeedsInput> = {
    clients: [clientRow('c1', { stage: 'lead', last_contacted_at: null })],
    ...ledger([paymentRow('p1', { due_date: '2026-08-01' })]),
    orders: [orderRow('o1', { status: 'accepted' })],
    contracts: [contract('d1', { status: 'draft' }), contract('s1', { status: 'sent' })],
    studioSignedIds: new Set(),
    rates: [],
  };
  const board = [1, 2, 3, 4, 5, 6, 7].map((stage) => project(`p${stage}`, { stage, dev_id: 'me', cm_id: 'me' }));
  const days = new Map(board.map((p) => [p.id, 20]));

  it.each<[AppRoleName, readonly string[]]>([
    ['owner', ['money', 'paper', 'work', 'relationships', 'housekeeping']],
    ['cm', ['money', 'paper', 'work', 'relationships', 'housekeeping']],
    ['dev', ['work']],
    ['qa', ['work']],
    ['release_manager', ['work']],
    ['contractor', ['work']],
    ['partner', []],
  ])('%s gets the groups %j, in order', (role, groups) => {
    const rows = needsAttention(input({ role, projects: board, daysInStage: days, ...everything }));
    expect([...new Set(rows.map((r) => r.group))]).toEqual(groups);
  });

  it('sorts the owner’s urgent overdue row before the billing row inside Money', () => {
    const rows = needsAttention(input({ ...everything }));
    expect(keys(rows).slice(0, 2)).toEqual(['overdue:payment:p1', 'to-invoice']);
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
