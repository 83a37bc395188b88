import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { listAgreementAttestations, listAgreements } from './agreements';

const client = createDemoClient();

beforeEach(() => resetDemoStore());

describe('demo agreement reads', () => {
  it('lists a project agreements newest version first, each with its events oldest first and its signature', async () => {
    const s = demoState();
    const signed = s.agreements.find((a) => a.id === ID.agreementRelease)!;
    s.agreements.push({ ...signed, id: 'v2', version: 2, status: 'draft', supersedes_id: signed.id });
    s.agreementEvents.push(
      { id: 'late', agreement_id: 'v2', kind: 'created', at: '2026-09-02T00:00:00.000Z', actor_id: null, ip: null, user_agent: null, detail: {} },
      { id: 'early', agreement_id: 'v2', kind: 'created', at: '2026-09-01T00:00:00.000Z', actor_id: null, ip: null, user_agent: null, detail: {} },
    );
    const bundles = await listAgreements(client, ID.projectRelease);
    expect(bundles.map((b) => b.agreement.version)).toEqual([2, 1]);
    expect(bundles[0]!.events.map((e) => e.id)).toEqual(['early', 'late']);
    expect(bundles[0]!.signature).toBeNull();
    expect(bundles[1]!.signature?.id).toBe(ID.signatureRelease);
    expect(await listAgreements(client, ID.projectRelease, 'partner')).toEqual([]);
  });

  it('orders attestations newest first, then by id, and shows a partner none', async () => {
    const row = (id: string, at: string) => ({ id, project_id: ID.projectPlanning, attested_by: null, note: id, scan_path: null, created_at: at });
    demoState().agreementAttestations.push(row('a', '2026-08-01T00:00:00.000Z'), row('b', '2026-08-02T00:00:00.000Z'), row('c', '2026-08-02T00:00:00.000Z'));
    expect((await listAgreementAttestations(client, ID.projectPlanning)).map((r) => r.id)).toEqual(['c', 'b', 'a']);
    client.demo.setActingRole('partner');
    expect(await listAgreementAttestations(client, ID.projectPlanning)).toEqual([]);
    expect(await listAgreements(client, ID.projectRelease)).toEqual([]);
  });
});
