// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { PartnerProjectStatsRow } from '@/lib/supabase';
import { activityLine, cutBasis, partnerCut, portalRollup, stageProgress } from './derive';

const row = (patch: Partial<PartnerProjectStatsRow>): PartnerProjectStatsRow => ({
  id: 'p',
  name: 'Shop',
  client_name: 'Client',
  stage: 3,
  status: 'active',
  deadline: null,
  created_at: '2026-01-01T00:00:00Z',
  updated_at: '2026-08-01T00:00:00Z',
  client_setup_price: null,
  currency: 'ILS',
  partner_commission_rate: null,
  partner_commission_amount: null,
  partner_id: 'partner',
  ...patch,
});

describe('portal derivations', () => {
  it.each([
    [1, 0, '1 · Brief'],
    [4, 50, '4 · Developer testing'],
    [7, 100, '7 · Retrospective'],
    [9, 0, 'Stage 9'],
  ])('shows stage %i as %i%%', (stage, percent, label) => {
    expect(stageProgress(stage)).toEqual({ percent, label });
  });

  it('computes the cut from a fixed amount first, else the rate of the setup price, else not at all', () => {
    expect(partnerCut(row({ partner_commission_rate: 12.5, client_setup_price: 3333 }))).toBe(416.63);
    expect(partnerCut(row({ partner_commission_rate: 10, partner_commission_amount: 50, client_setup_price: 1000 }))).toBe(50);
    expect(partnerCut(row({ partner_commission_rate: 10 }))).toBeNull();
    expect(cutBasis(row({ partner_commission_rate: 10 }))).toBe('10% of the setup price');
    expect(cutBasis(row({ partner_commission_amount: 5 }))).toBe('agreed as a fixed amount');
    expect(cutBasis(row({}))).toBeNull();
    expect(activityLine(row({ stage: 9 }))).toBe('Reached stage 9');
  });

  it('rolls up per currency in first-seen order, earned for launched and pending otherwise', () => {
    const rollup = portalRollup([
      row({ id: 'a', stage: 7, client_setup_price: 10000, partner_commission_rate: 10 }),
      row({ id: 'b', stage: 3, currency: 'USD', client_setup_price: 2000, partner_commission_amount: 150 }),
      row({ id: 'c', stage: 5, client_setup_price: 5000, partner_commission_rate: 12.5 }),
      row({ id: 'd', stage: 2, partner_commission_rate: 10 }),
      row({ id: 'e', stage: 4, status: 'archived' }),
    ]);
    expect(rollup).toEqual({
      referred: 5,
      active: 3,
      launched: 1,
      totals: [
        { currency: 'ILS', setupValue: 15000, earned: 1000, pending: 625 },
        { currency: 'USD', setupValue: 2000, earned: 0, pending: 150 },
      ],
    });
  });
});
