// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import type { DataRefusalCode } from './errors';
import { parseTriggerRefusal } from './errors';
import {
  clearCommercialTerms,
  commercialTermsOf,
  listPartnerOptions,
  listPartnerProjects,
  NO_COMMERCIAL_TERMS,
  setCommercialTerms,
  validateCommercialTerms,
  type CommercialTerms,
} from './partner';

const client = createDemoClient();
beforeEach(() => resetDemoStore());

// The review project carries a flat commission of 4500; the planning one a 12.5 % rate.
const REVIEW = ID.projectReview;

describe('validating commercial terms', () => {
  const terms = (over: Partial<CommercialTerms>): CommercialTerms => ({ ...NO_COMMERCIAL_TERMS, ...over });
  it.each<[string, Partial<CommercialTerms>, DataRefusalCode | Partial<CommercialTerms>, string?]>([
    ['ils with spaces', { currency: '  ils ' }, { currency: 'ILS' }],
    ['an empty currency', { currency: '  ' }, { currency: null }],
    ['four letters', { currency: 'ILSX' }, 'CURRENCY_SHAPE', '“ILSX” is not an ISO 4217 currency code. Three letters — ILS, USD, EUR.'],
    ['a digit', { currency: 'us1' }, 'CURRENCY_SHAPE', '“us1” is not an ISO 4217 currency code. Three letters — ILS, USD, EUR.'],
    ['a negative setup price', { clientSetupPrice: -1 }, 'PRICE_NEGATIVE', 'A setup price cannot be negative — the column carries a `>= 0` CHECK.'],
    ['a monthly price that is no number', { clientMonthlyPrice: '12' as unknown as number }, 'PRICE_NEGATIVE', 'A monthly price has to be a number.'],
    ['a commission amount of NaN', { commissionAmount: Number.NaN }, 'PRICE_NEGATIVE', 'A commission amount has to be a number.'],
    ['rate 100', { commissionRate: 100 }, { commissionRate: 100 }],
    ['rate 0', { commissionRate: 0 }, { commissionRate: 0 }],
    ['rate 100.5', { commissionRate: 100.5 }, 'COMMISSION_RATE_RANGE', 'A commission rate is a percentage of the setup price: 0 to 100, not 100.5.'],
    ['a rate that is no number', { commissionRate: Number.POSITIVE_INFINITY }, 'COMMISSION_RATE_RANGE', 'A commission rate has to be a number.'],
    ['rate and amount', { commissionRate: 10, commissionAmount: 100 }, 'COMMISSION_ONE_SHAPE'],
    ['the currency before the prices', { currency: 'x', clientSetupPrice: -1 }, 'CURRENCY_SHAPE'],
    ['neither rate nor amount', { clientSetupPrice: 1000 }, { clientSetupPrice: 1000, commissionRate: null, commissionAmount: null }],
  ])('%s', (_name, over, expected, sentence) => {
    if (typeof expected === 'string') {
      let failure: unknown;
      try {
        validateCommercialTerms(terms(over));
      } catch (error) {
        failure = error;
      }
      expect(failure).toMatchObject({ refusal: expected, ...(sentence ? { message: sentence } : {}) });
    } else {
      expect(validateCommercialTerms(terms(over))).toMatchObject(expected);
    }
  });
});

describe('setting commercial terms', () => {
  it('refuses a rate on a project that already carries an amount, and takes it with the amount cleared', async () => {
    await expect(setCommercialTerms(client, REVIEW, { commissionRate: 10 })).rejects.toMatchObject({ refusal: 'COMMISSION_ONE_SHAPE' });
    const row = await setCommercialTerms(client, REVIEW, { commissionRate: 10, commissionAmount: null, currency: 'usd' });
    expect(commercialTermsOf(row)).toEqual({
      partnerId: ID.partnerProfile,
      clientSetupPrice: 38000,
      clientMonthlyPrice: 2400,
      currency: 'USD',
      commissionRate: 10,
      commissionAmount: null,
    });
    expect(demoState().projects.find((p) => p.id === REVIEW)).toBe(row);
  });

  it('clears all six at once and writes no audit row', async () => {
    const audit = demoState().auditLog.length;
    expect(commercialTermsOf(await clearCommercialTerms(client, REVIEW))).toEqual(NO_COMMERCIAL_TERMS);
    expect(demoState().auditLog).toHaveLength(audit);
  });

  it('refuses a dev before the project is read, even for an id that does not exist', async () => {
    client.demo.setActingRole('dev');
    const read = vi.spyOn(client.db, 'getProject');
    const failure = await setCommercialTerms(client, 'nope', { currency: 'ILS' }).catch((error: unknown) => error);
    expect(failure).toMatchObject({
      refusal: 'ROLE',
      message: 'PROJECT_COMMERCIAL_COLUMN: a dev may not set the referring partner, the client prices, the currency or the commission',
      hint: 'Migration 0011’s projects_guard_commercial_columns() trigger is the enforcement; this is the prediction. Ask the owner or the Client Manager.',
    });
    expect(parseTriggerRefusal(failure)).toBe('PROJECT_COMMERCIAL_COLUMN');
    expect(read).not.toHaveBeenCalled();
  });

  it('answers NOT_FOUND for a cm naming no project', async () => {
    client.demo.setActingRole('cm');
    await expect(setCommercialTerms(client, 'nope', {})).rejects.toMatchObject({ refusal: 'NOT_FOUND', message: 'No project with id nope.' });
  });
});

describe('the partner side', () => {
  it('lists every partner profile, an inactive one too', async () => {
    const s = demoState();
    s.profiles = s.profiles.map((p) => (p.id === ID.partnerProfile ? { ...p, active: false } : p));
    expect(await listPartnerOptions(client)).toEqual([{ id: ID.partnerProfile, name: 'Ronen Dagan', active: false }]);
  });

  it('shows a staff session no referred projects and a partner its own', async () => {
    expect(await listPartnerProjects(client)).toEqual([]);
    client.demo.setActingRole('partner');
    expect((await listPartnerProjects(client)).map((p) => p.id).sort()).toEqual([ID.projectPlanning, ID.projectReview].sort());
  });
});
