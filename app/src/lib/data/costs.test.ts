// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import { buildRateMap, createCost, rateAgeDays, setExchangeRate, toIls, updateCost } from './costs';
import { isDataRefusal } from './errors';

const client = createDemoClient();
beforeEach(() => resetDemoStore());

describe('rates', () => {
  const map = buildRateMap([
    { currency: 'ILS', ils_rate: 1 },
    { currency: 'USD', ils_rate: 3.7 },
    { currency: 'GBP', ils_rate: 0 },
  ]);

  it('leaves an unset rate out, and answers null rather than 0 for what cannot be known', () => {
    expect(map).toEqual({ ILS: 1, USD: 3.7 });
    expect(toIls(100, 'USD', map)).toBeCloseTo(370);
    expect(toIls(100, 'GBP', map)).toBeNull();
    expect(toIls(null, 'ILS', map)).toBeNull();
    expect(toIls(Number.NaN, 'ILS', map)).toBeNull();
    expect(toIls(0, 'ILS', map)).toBe(0);
  });

  it('ages a rate in whole days, none for an unset one', () => {
    const now = new Date('2026-09-10T12:00:00Z');
    expect(rateAgeDays({ ils_rate: 3.7, updated_at: '2026-09-08T13:00:00Z' }, now)).toBe(1);
    expect(rateAgeDays({ ils_rate: 0, updated_at: '2026-09-08T13:00:00Z' }, now)).toBeNull();
    expect(rateAgeDays({ ils_rate: 3.7, updated_at: 'x' }, now)).toBeNull();
    expect(rateAgeDays({ ils_rate: 3.7, updated_at: '2026-09-11T00:00:00Z' }, now)).toBe(0);
  });

  it.each<[string, number, string | null]>([
    ['ILS', 1, null],
    ['ILS', 3.7, 'RATE_INVALID'],
    ['GBP', 0, null],
    ['USD', -1, 'RATE_INVALID'],
    ['JPY', 1, 'STUDIO_CURRENCY_SHAPE'],
  ])('setExchangeRate(%s, %d)', async (currency, rate, code) => {
    const before = demoState().exchangeRates.length;
    const write = setExchangeRate(client, currency, rate);
    if (code === null) await expect(write).resolves.toMatchObject({ currency, ils_rate: rate });
    else await expect(write).rejects.toSatisfy((e) => isDataRefusal(e, code as never));
    expect(demoState().exchangeRates).toHaveLength(before);
  });

  it('lets only the owner set a rate', async () => {
    client.demo.setActingRole('cm');
    await expect(setExchangeRate(client, 'USD', 3.8)).rejects.toSatisfy((e) => isDataRefusal(e, 'ROLE'));
  });
});

describe('costs', () => {
  it.each<[Record<string, unknown>, string]>([
    [{ name: ' ' }, 'A cost needs a name.'],
    [{ name: 'X', amount: Number.NaN }, 'A cost amount has to be a number.'],
    [{ name: 'X', amount: -2 }, 'A cost cannot be negative — the column carries a `>= 0` CHECK.'],
    [{ name: 'X', currency: 'JPY' }, '“JPY” is not one of the studio\'s currencies.'],
    [{ name: 'X', billing_cycle: 'weekly' }, '“weekly” is not a billing cycle.'],
    [{ name: 'X', status: 'paused' }, '“paused” is not a cost status.'],
  ])('refuses %j', async (input, message) => {
    await expect(createCost(client, input as never)).rejects.toThrow(message);
  });

  it('records with the demo defaults and edits by id', async () => {
    const cost = await createCost(client, { name: ' Fonts ' });
    expect(cost).toMatchObject({ name: 'Fonts', amount: null, currency: 'ILS', billing_cycle: 'monthly', status: 'active' });
    expect(await updateCost(client, cost.id, { amount: 30 })).toMatchObject({ amount: 30 });
    await expect(updateCost(client, 'nope', { amount: 1 })).rejects.toThrow('No cost with id nope.');
  });
});
