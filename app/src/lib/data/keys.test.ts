import { describe, expect, it } from 'vitest';
import { QueryClient } from '@tanstack/react-query';
import {
  dataKeys,
  invalidateAfterDeletion,
  invalidateAgreements,
  invalidateBrief,
  invalidateBriefs,
  invalidateClient,
  invalidateEvidence,
  invalidateProfiles,
  invalidateProject,
  invalidateStage,
  type QueryInvalidator,
  type QueryKey,
} from './index';

describe('dataKeys', () => {
  it.each<[string, QueryKey, unknown[]]>([
    ['payments with no filter', dataKeys.payments.list(), ['payments', 'list', null, null]],
    ['payments by project only', dataKeys.payments.list({ projectId: 'p1' }), ['payments', 'list', null, 'p1']],
    ['change orders by client', dataKeys.changeOrders.list({ clientId: 'c1' }), ['change-orders', 'list', 'c1', null]],
    ['the studio-wide payments read', dataKeys.clients.payments(), ['clients', 'payments']],
    ['one client payments', dataKeys.clients.payments('c1'), ['clients', 'payments', 'c1']],
    ['an audit page with no query', dataKeys.audit.page(), ['audit', 'page', null, null, null, null, null]],
    [
      'an audit page with a cursor',
      dataKeys.audit.page({ table: 'payments', before: { at: '2026-08-01T00:00:00Z', id: 'a9' } }),
      ['audit', 'page', 'payments', null, null, '2026-08-01T00:00:00Z', 'a9'],
    ],
    ['a gate prediction under the project', dataKeys.projects.gate('p1', 3), ['projects', 'detail', 'p1', 'gate', 3]],
    ['a diff', dataKeys.repo.diff('p1', 'src/a.ts', true), ['repo', 'diff', 'p1', 'src/a.ts', true]],
    ['every kind of contract', dataKeys.agreements.contracts(), ['agreements', 'contracts', null]],
    ['countersignatures, whatever order the ids come in', dataKeys.agreements.studioSignedIds(['b', 'a']), ['agreements', 'studio-signed-ids', ['a', 'b']]],
    ['the brief draft', dataKeys.briefs.draft('p1'), ['briefs', 'project', 'p1', 'draft']],
    ['QA reports', dataKeys.evidence.qaReports('p1'), ['evidence', 'project', 'p1', 'qa-reports']],
  ])('%s', (_name, key, expected) => {
    expect(key).toEqual(expected);
  });
});

// The invalidators run against a real query cache, so the prefix match that
// decides what a write refreshes is the cache's own.
async function staleAfter(keys: QueryKey[], invalidate: (qc: QueryInvalidator) => Promise<void>): Promise<string[]> {
  const qc = new QueryClient();
  for (const key of keys) qc.setQueryData(key, 1);
  await invalidate(qc);
  return qc
    .getQueryCache()
    .findAll()
    .filter((q) => q.state.isInvalidated)
    .map((q) => JSON.stringify(q.queryKey))
    .sort();
}

const s = (key: QueryKey) => JSON.stringify(key);

describe('invalidators', () => {
  const k = dataKeys;
  const cached: QueryKey[] = [
    k.projects.list(),
    k.projects.detail('p1'),
    k.projects.gate('p1', 5),
    k.projects.detail('p2'),
    k.stage.transitions('p1'),
    k.stage.transitions('p2'),
    k.stage.workspaceTransitions(),
    k.clients.payments(),
    k.clients.payments('c1'),
    k.clients.interactions('c1'),
    k.clients.files('c1'),
    k.agreements.contracts(),
    k.agreements.contracts('client'),
    k.agreements.byProject('p1'),
    k.agreements.signatureImage('sig'),
    k.agreements.studioSignedIds(['a1']),
    k.repo.status('p1'),
    k.partner.projects(),
    k.audit.page(),
    k.costs.list(),
  ];

  it('a stage move refreshes the history, the workspace transitions, the project with its predictions, the board and the audit log', async () => {
    expect(await staleAfter(cached, (qc) => invalidateStage(qc, 'p1'))).toEqual(
      [
        k.projects.list(),
        k.projects.detail('p1'),
        k.projects.gate('p1', 5),
        k.stage.transitions('p1'),
        k.stage.workspaceTransitions(),
        k.audit.page(),
      ]
        .map(s)
        .sort(),
    );
  });

  it.each<[string, (qc: QueryInvalidator) => Promise<void>, QueryKey[]]>([
    ['an evidence import', (qc) => invalidateEvidence(qc, 'p1'), [k.evidence.qaReports('p1'), k.evidence.workspaceQaReports()]],
    ['a brief write', (qc) => invalidateBriefs(qc, 'p1'), [k.briefs.versions('p1'), k.briefs.workspace()]],
    ['a brief signature', (qc) => invalidateBrief(qc, { projectId: 'p1', briefId: 'b1' }), [k.briefs.versions('p1'), k.briefs.workspace()]],
  ])('%s refreshes the project and the workspace listing the roll-up reads, not another project', async (_name, invalidate, expected) => {
    const own: QueryKey[] = [
      k.evidence.qaReports('p1'),
      k.evidence.qaReports('p2'),
      k.evidence.workspaceQaReports(),
      k.briefs.versions('p1'),
      k.briefs.versions('p2'),
      k.briefs.workspace(),
    ];
    const stale = await staleAfter([...cached, ...own], invalidate);
    expect(stale.filter((key) => own.map(s).includes(key))).toEqual(expected.map(s).sort());
  });

  it('a project write does not touch its stage history', async () => {
    const stale = await staleAfter(cached, (qc) => invalidateProject(qc, 'p1'));
    expect(stale).not.toContain(s(k.stage.transitions('p1')));
    expect(stale).toContain(s(k.projects.list()));
    expect(stale).toContain(s(k.audit.page()));
  });

  it('a profile write sweeps the directory, the partner picker and the audit log, not the partner portal', async () => {
    const stale = await staleAfter([...cached, k.profiles.list(), k.partner.options()], invalidateProfiles);
    expect(stale).toEqual([k.profiles.list(), k.partner.options(), k.audit.page()].map(s).sort());
  });

  it('a client write sweeps both payments keys and the audit log', async () => {
    const stale = await staleAfter(cached, (qc) => invalidateClient(qc, 'c1'));
    expect(stale).toEqual(
      expect.arrayContaining([k.clients.payments(), k.clients.payments('c1'), k.clients.interactions('c1'), k.audit.page()].map(s)),
    );
    expect(stale).not.toContain(s(k.clients.files('c1')));
  });

  it('agreements of a project sweep the all-kinds contracts list and the countersignatures, but not a list filtered by kind', async () => {
    const stale = await staleAfter(cached, (qc) => invalidateAgreements(qc, 'p1'));
    expect(stale).toEqual([k.agreements.byProject('p1'), k.agreements.contracts(), k.agreements.studioSignedIds(['a1'])].map(s).sort());
  });

  it('agreements without a project sweep the whole root', async () => {
    const stale = await staleAfter(cached, (qc) => invalidateAgreements(qc));
    expect(stale).toEqual(
      [
        k.agreements.byProject('p1'),
        k.agreements.contracts(),
        k.agreements.contracts('client'),
        k.agreements.signatureImage('sig'),
        k.agreements.studioSignedIds(['a1']),
      ]
        .map(s)
        .sort(),
    );
  });

  it('a deletion sweeps every root a project row could sit under, client rollups included, but not the costs register', async () => {
    const stale = await staleAfter(cached, invalidateAfterDeletion);
    expect(stale).not.toContain(s(k.costs.list()));
    expect(stale).toEqual(
      expect.arrayContaining(
        [
          k.partner.projects(),
          k.repo.status('p1'),
          k.audit.page(),
          k.projects.detail('p2'),
          k.clients.payments('c1'),
          k.clients.files('c1'),
        ].map(s),
      ),
    );
  });

  it('starts every invalidation together and rejects when one rejects', async () => {
    const started: QueryKey[] = [];
    const qc: QueryInvalidator = {
      invalidateQueries: ({ queryKey }) => {
        started.push(queryKey);
        return queryKey[0] === 'stage' ? Promise.reject(new Error('cache gone')) : new Promise(() => {});
      },
    };
    await expect(invalidateStage(qc, 'p1')).rejects.toThrow('cache gone');
    expect(started).toHaveLength(5);
  });
});
