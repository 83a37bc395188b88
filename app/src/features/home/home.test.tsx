import { QueryClient } from '@tanstack/react-query';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import { dataKeys, listStudioSignedIds } from '@/lib/data';
import { createDemoClient, DEMO_IDS, demoState, resetDemoStore } from '@/lib/demo';
import type { AppRoleName } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { mountApp } from '@/test/mountApp';
import { actorNames, activityHref } from './ActivityPanel';
import { MyBuildsPanel } from './MyBuildsPanel';
import { resetHubClock } from './hubClock';
import { hubTitle, needsSentence, NO_BUILDS_SENTENCE } from './HomeView';
import { NEEDS_EMPTY_SENTENCE, NeedsAttentionPanel } from './NeedsAttentionPanel';
import { useHomeData, type HomeData, type HubScope } from './useHomeData';

beforeEach(() => {
  resetDemoStore();
  resetHubClock();
});

function probe(role: AppRoleName, scope: HubScope = 'hub') {
  const client = createDemoClient();
  client.demo.setActingRole(role);
  const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const seen: { data: HomeData | null } = { data: null };
  function Probe() {
    seen.data = useHomeData(role, scope);
    return null;
  }
  render(<Probe />, { wrapper: dataProviders(client, qc) });
  return { client, qc, seen };
}

const fetchedKeys = (qc: QueryClient) =>
  qc
    .getQueryCache()
    .getAll()
    .filter((q) => q.state.dataUpdatedAt > 0 || q.state.fetchStatus === 'fetching')
    .map((q) => JSON.stringify(q.queryKey))
    .sort();

describe('useHomeData over the demo store', () => {
  it('makes a developer only the projects and transitions reads plus one prediction per own build', async () => {
    const { client, qc, seen } = probe('dev');
    const ledger = vi.spyOn(client.db, 'listPayments');
    const audit = vi.spyOn(client.db, 'listAuditLog');
    await waitFor(() => expect(seen.data?.builds.length).toBeGreaterThan(0));
    const builds = seen.data!.builds;
    await waitFor(() =>
      expect(fetchedKeys(qc)).toEqual(
        [
          dataKeys.projects.list(),
          dataKeys.stage.workspaceTransitions(),
          ...builds.map((p) => dataKeys.projects.gate(p.id, p.stage + 1)),
        ]
          .map((k) => JSON.stringify(k))
          .sort(),
      ),
    );
    expect(ledger).not.toHaveBeenCalled();
    expect(audit).not.toHaveBeenCalled();
    expect(seen.data!.payments).toBeUndefined();
    expect(seen.data!.money).toBeNull();
    expect(seen.data!.agreements).toBeUndefined();
    expect(seen.data!.reads).toHaveLength(2);
    expect(seen.data!.rows.every((r) => r.group === 'work')).toBe(true);
  });

  const BOOKS = [
    dataKeys.projects.list(),
    dataKeys.stage.workspaceTransitions(),
    dataKeys.clients.list(),
    dataKeys.payments.list(),
    dataKeys.changeOrders.list(),
    dataKeys.costs.rates(),
    dataKeys.agreements.contracts(),
  ];
  const idsOf = (status: string) => demoState().agreements.filter((a) => a.status === status && a.subject_kind === 'client').map((a) => a.id);
  const draftIds = () => demoState().agreements.filter((a) => a.status === 'draft').map((a) => a.id);

  it.each<[string, HubScope, readonly (readonly unknown[])[]]>([
    ['the hub', 'hub', [dataKeys.clients.interactions(), dataKeys.audit.page(), dataKeys.agreements.studioSignedIds(idsOf('signed'))]],
    ['the rail’s count', 'count', []],
  ])('makes the owner’s %s read the books, the paper and the rates, and no gate', async (_name, scope, extra) => {
    const { qc, seen } = probe('owner', scope);
    await waitFor(() => expect(seen.data?.rows.some((r) => r.key === 'countersign')).toBe(true));
    const expected = [...BOOKS, dataKeys.agreements.studioSignedIds(draftIds()), ...extra].map((k) => JSON.stringify(k)).sort();
    await waitFor(() => expect(fetchedKeys(qc)).toEqual(expected));
    expect(seen.data!.reads).toHaveLength(4);
    if (scope === 'count') expect(seen.data!.money).toBeNull();
  });

  it('gives the owner money converted to shekels, agreement chips and contract events', async () => {
    const { seen } = probe('owner');
    await waitFor(() => expect(seen.data?.money?.pending).toBe(false));
    expect(seen.data!.money).toMatchObject({ currency: 'ILS', leftOut: { collected: 0, outstanding: 0, mrr: 0 } });
    // The planning build's agreement is out; the release build's is signed and countersigned.
    expect(Object.fromEntries(seen.data!.agreements!)).toEqual({ [DEMO_IDS.projectPlanning]: 'sent', [DEMO_IDS.projectRelease]: 'signed' });
  });

  it('shows a contract the client signed but the studio has not as awaiting countersign', async () => {
    // The countersignatures are taken before the new row lands, so it carries none.
    const owner = createDemoClient();
    owner.demo.setActingRole('owner');
    expect(await listStudioSignedIds(owner, [DEMO_IDS.agreementRelease])).toEqual(new Set([DEMO_IDS.agreementRelease]));
    const release = demoState().agreements.find((a) => a.id === DEMO_IDS.agreementRelease)!;
    demoState().agreements.push({ ...release, id: 'signed-not-countersigned', created_at: new Date(Date.now() + 60_000).toISOString() });
    const { seen } = probe('owner');
    await waitFor(() => expect(seen.data?.agreements).toBeDefined());
    expect(seen.data!.agreements!.get(DEMO_IDS.projectRelease)).toBe('awaiting countersign');
  });

  it('puts a contract’s fresh event at the head of the feed, leading to the contract', async () => {
    const agreement = demoState().agreements[0]!;
    demoState().agreementEvents.push({
      id: 'fresh-event',
      agreement_id: agreement.id,
      kind: 'signed',
      at: new Date(Date.now() + 60_000).toISOString(),
      actor_id: null,
      ip: null,
      user_agent: null,
      detail: {},
    });
    const { seen } = probe('owner');
    await waitFor(() => expect(seen.data?.activity[0]?.kind).toBe('agreement'));
    expect(activityHref(seen.data!.activity[0]!)).toBe(`#/contracts/${agreement.id}`);
  });
});

describe('the hub screen on the demo store', () => {
  it.each<[AppRoleName, string]>([
    ['owner', 'The studio'],
    ['qa', 'Your queue'],
    ['release_manager', 'Your releases'],
  ])('lands %s on its hub without waiting on a read it does not make', async (role, eyebrow) => {
    const client = createDemoClient();
    client.demo.setActingRole(role);
    mountApp('/home', client);
    await screen.findByText(new RegExp(`^${eyebrow} · `));
    expect(screen.getByRole('region', { name: 'Needs attention' })).toBeTruthy();
  });

  it('gives the rail the same count as the panel', async () => {
    const client = createDemoClient();
    client.demo.setActingRole('release_manager');
    mountApp('/home', client);
    const panel = await screen.findByRole('region', { name: 'Needs attention' });
    await within(panel).findByText('Saffron Street ordering is at Release');
    // The rail's count comes from a script of its own, and a gate's verdict can
    // add a row after the board's reads: panel and rail are read in one look.
    await waitFor(() => {
      const count = within(panel).getAllByRole('listitem').length;
      expect(screen.getByRole('link', { name: new RegExp(`^Home, ${count} things? needs? you$`) })).toBeTruthy();
    });
  });
});

describe('build cards and their evidence', () => {
  const evidenceKeys = (qc: QueryClient) =>
    qc
      .getQueryCache()
      .getAll()
      .filter((q) => q.queryKey[0] === dataKeys.evidence.byProject('x')[0]);

  it.each<[string, boolean]>([
    ['reads each build’s own evidence without a map', false],
    ['reads nothing when the map is handed in, and shows the absent items', true],
  ])('%s', async (_name, handed) => {
    const state = demoState();
    const projects = state.projects.filter((p) => p.status !== 'archived').slice(0, 2);
    const qaReport = state.qaReports.find((r) => r.project_id === projects[0]!.id) ?? state.qaReports[0]!;
    const evidence = new Map([[projects[0]!.id, { internalTest: null, qaReport, handoff: null }]]);
    const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    render(
      <MyBuildsPanel projects={projects} days={new Map()} emptyDescription="" {...(handed ? { evidence } : {})} />,
      { wrapper: dataProviders(createDemoClient(), qc) },
    );
    if (handed) {
      expect(evidenceKeys(qc)).toEqual([]);
      // The first card names its QA run and two absent items; the second, missing from the map, three.
      expect(screen.getAllByText('No internal test imported')).toHaveLength(2);
      expect(screen.getAllByText('No handoff pack imported')).toHaveLength(2);
      expect(screen.getAllByText('No QA report imported')).toHaveLength(1);
    } else {
      await waitFor(() => expect(evidenceKeys(qc)).toHaveLength(2));
    }
  });
});

describe('the hub texts', () => {
  it.each<[number, string]>([
    [1, '1 thing wants you today. Every row below opens the screen that resolves it.'],
    [3, '3 things want you today. Every row below opens the screen that resolves it.'],
  ])('says %i', (n, sentence) => {
    expect(needsSentence(n)).toBe(sentence);
  });

  it('greets with the first name or alone', () => {
    const morning = new Date(2026, 8, 1, 9, 0);
    expect(hubTitle(morning, 'Maya')).toBe('Good morning, Maya.');
    expect(hubTitle(new Date(2026, 8, 1, 19, 0), '')).toBe('Good evening.');
  });

  it('says nothing is waiting, in money, paper or work, over an empty list', () => {
    render(<NeedsAttentionPanel rows={[]} />);
    expect(screen.getByText('Nothing needs you')).toBeTruthy();
    expect(screen.getByText(NEEDS_EMPTY_SENTENCE)).toBeTruthy();
    expect(NEEDS_EMPTY_SENTENCE).toBe('No money past its date, no paper waiting, nothing stalled. The board is where the day goes next.');
    expect(screen.queryByText(/Money|Work/)).toBeNull();
    expect(NO_BUILDS_SENTENCE.qa).toBe('No build is at QA review. A submission lands here the moment one arrives.');
  });

  it('names an actor from the first audit row that carries their e-mail', () => {
    const audit = demoState().auditLog.slice(0, 2);
    const items = audit.map((row) => ({ key: `audit:${row.id}`, kind: 'audit' as const, at: row.at, summary: '', detail: null, source: { kind: 'audit' as const, row } }));
    expect(actorNames(items).get(DEMO_IDS.ownerProfile)).toBe('maya@tolvaran.example');
    expect(actorNames([]).size).toBe(0);
  });
});
