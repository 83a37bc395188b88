// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ClientInteractionRow, PlimAuditLogRow, StageTransitionRow } from '@/lib/supabase';
import { activityFeed } from './activity';
import type { AgreementBundle, AgreementEventKind } from './agreements';

const AT = '2026-08-16T11:00:00.000Z';
const move = (id: string, from: number, to: number, at = AT, note: string | null = null): StageTransitionRow => ({
  id,
  project_id: 'p1',
  from_stage: from,
  to_stage: to,
  actor_id: null,
  actor_role: 'owner',
  note,
  evidence: {},
  created_at: at,
});

describe('the activity feed', () => {
  it.each<[string, StageTransitionRow, string]>([
    ['a creation receipt', move('t', 0, 1), 'Olive Row entered 1 · Brief'],
    ['a bounce', move('t', 5, 4), 'Olive Row bounced back to 4 · Developer testing'],
    ['an advance', move('t', 2, 3), 'Olive Row advanced to 3 · Build'],
    ['a stage outside the pipeline', move('t', 8, 9), 'Olive Row advanced to stage 9'],
  ])('says %s', (_name, transition, summary) => {
    const [item] = activityFeed({ transitions: [transition], projects: [{ id: 'p1', name: 'Olive Row' }] });
    expect(item).toMatchObject({ key: 'stage:t', kind: 'stage', at: AT, summary, detail: null });
  });

  it('names unknown records generically and keeps what the rows carry as detail', () => {
    const interaction: ClientInteractionRow = {
      id: 'i1',
      client_id: 'c-gone',
      actor_id: null,
      kind: 'meeting',
      summary: 'Walked through the menu',
      occurred_at: '2026-08-10T09:00:00.000Z',
      created_at: '2026-08-17T09:00:00.000Z',
      updated_at: '2026-08-17T09:00:00.000Z',
    };
    const audit: PlimAuditLogRow = {
      id: 'a1',
      at: '2026-08-12T00:00:00.000Z',
      actor_id: null,
      actor_role: null,
      actor_email: null,
      action: 'insert',
      table_name: 'costs',
      row_pk: 'k',
      diff: {},
      created_at: '2026-08-12T00:00:00.000Z',
    };
    const items = activityFeed({ transitions: [move('t', 2, 1, '2026-08-11T00:00:00.000Z', 'defect')], interactions: [interaction], audit: [audit] });
    expect(items.map((i) => [i.key, i.summary, i.detail, i.at])).toEqual([
      ['audit:a1', 'a direct database session created a costs row', null, '2026-08-12T00:00:00.000Z'],
      ['stage:t', 'A project bounced back to 1 · Brief', 'defect', '2026-08-11T00:00:00.000Z'],
      ['interaction:i1', 'Meeting with A client', 'Walked through the menu', '2026-08-10T09:00:00.000Z'],
    ]);
  });

  it('gives agreement events their clause and skips the code and document events', () => {
    const kinds: AgreementEventKind[] = ['created', 'sent', 'viewed', 'otp_sent', 'otp_verified', 'otp_failed', 'otp_locked', 'document_shown', 'signed', 'declined', 'voided', 'token_rotated'];
    const bundle = {
      agreement: { id: 'ag', project_name: 'Saffron Street ordering' },
      events: kinds.map((kind, i) => ({ id: `e${i}`, agreement_id: 'ag', kind, at: `2026-08-${String(10 + i).padStart(2, '0')}T00:00:00.000Z` })),
      signature: null,
    } as unknown as AgreementBundle;
    expect(activityFeed({ contracts: [bundle] }).map((i) => i.summary)).toEqual([
      'Saffron Street ordering had its signing link rotated',
      'Saffron Street ordering was voided',
      'Saffron Street ordering was declined',
      'Saffron Street ordering was signed',
      'Saffron Street ordering was opened by the counterparty',
      'Saffron Street ordering went out for signature',
      'Saffron Street ordering was drafted',
    ]);
  });

  it('orders ties by key and keeps the first items only', () => {
    const transitions = ['c', 'a', 'b'].map((id) => move(id, 1, 2));
    expect(activityFeed({ transitions }).map((i) => i.key)).toEqual(['stage:a', 'stage:b', 'stage:c']);
    expect(activityFeed({ transitions }, 2)).toHaveLength(2);
    expect(activityFeed({ transitions }, -1)).toEqual([]);
    expect(activityFeed({})).toEqual([]);
  });
});
