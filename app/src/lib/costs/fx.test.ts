import { afterEach, describe, expect, it } from 'vitest';
import { SHELL_GLOBAL, type ShellEnvelope } from '@/lib/shell/bridge';
import { demoFetchFxRates, fetchFxRates, readFxRatesReport, toFxError } from './fx';

function installShell(answer: ShellEnvelope) {
  const calls: string[] = [];
  (window as unknown as Record<string, unknown>)[SHELL_GLOBAL] = {
    invoke: async (command: string) => {
      calls.push(command);
      return answer;
    },
    listen: () => () => undefined,
  };
  return calls;
}

afterEach(() => {
  delete (window as unknown as Record<string, unknown>)[SHELL_GLOBAL];
});

describe('reading the native answer', () => {
  it.each<[string, unknown, unknown]>([
    ['three rates', { rates: [{ currency: 'USD', ilsRate: 3.7 }, { currency: 'EUR', ilsRate: 4 }, { currency: 'GBP', ilsRate: 4.7 }], asOf: '2026-09-01' }, 3],
    ['an empty date is still text', { rates: [{ currency: 'GBP', ilsRate: 4.7 }], asOf: '' }, 1],
    ['zero, negative, text and foreign quotes are dropped', { rates: [{ currency: 'USD', ilsRate: 0 }, { currency: 'EUR', ilsRate: -1 }, { currency: 'GBP', ilsRate: '4' }, { currency: 'ILS', ilsRate: 1 }, { currency: 'JPY', ilsRate: 0.02 }], asOf: 'x' }, null],
    ['no date', { rates: [{ currency: 'USD', ilsRate: 3.7 }] }, null],
    ['not an object', 'rates', null],
  ])('%s', (_name, value, kept) => {
    const read = readFxRatesReport(value);
    if (kept === null) expect(read).toBeNull();
    else expect(read?.rates).toHaveLength(kept as number);
  });

  it('passes a coded rejection through and names an uncoded one', () => {
    expect(toFxError({ code: 'NETWORK', message: 'offline' })).toEqual({ code: 'NETWORK', message: 'offline' });
    expect(toFxError({ code: 'INTERNAL' })).toEqual({ code: 'INTERNAL', message: 'INTERNAL' });
    expect(toFxError('boom')).toEqual({
      code: 'IPC_FAILED',
      message: 'The rates could not be refreshed, and the failure did not say why: boom',
    });
  });
});

describe('fetchFxRates', () => {
  it('calls nothing outside the desktop shell', async () => {
    expect(await fetchFxRates()).toMatchObject({ ok: false, error: { code: 'NOT_DESKTOP' } });
  });

  it('reports the shell’s answer as the live service, and an unreadable one as BAD_RESPONSE', async () => {
    const calls = installShell({ ok: true, value: { rates: [{ currency: 'USD', ilsRate: 3.7 }], asOf: '2026-09-01' } });
    expect(await fetchFxRates()).toEqual({
      ok: true,
      report: { rates: [{ currency: 'USD', ilsRate: 3.7 }], asOf: '2026-09-01', source: 'frankfurter' },
    });
    expect(calls).toEqual(['fetch_fx_rates']);
    installShell({ ok: true, value: { rates: [] , asOf: '' } });
    expect(await fetchFxRates()).toMatchObject({ ok: false, error: { code: 'BAD_RESPONSE' } });
    installShell({ ok: false, error: { code: 'NETWORK', message: 'Frankfurter could not be reached.' } });
    expect(await fetchFxRates()).toEqual({ ok: false, error: { code: 'NETWORK', message: 'Frankfurter could not be reached.' } });
  });

  it('answers fixed demo rates dated today in UTC', async () => {
    const result = await demoFetchFxRates(new Date('2026-09-01T23:30:00Z'));
    expect(result).toMatchObject({ ok: true, report: { asOf: '2026-09-01', source: 'demo' } });
  });
});
