// The bridge to the native rate fetch. It never throws: every answer is a
// result, and outside the desktop shell nothing is called.
import { invoke, isDesktopShell } from '@/lib/shell';
import { thrownText } from '@/lib/shell/errorText';
import type { StudioCurrency } from '@/lib/supabase';

export const FETCH_FX_RATES_COMMAND = 'fetch_fx_rates';
/** The studio currencies without the base, in the same order as the native list. */
export const FX_REFRESHABLE_CURRENCIES = ['USD', 'EUR', 'GBP'] as const satisfies readonly StudioCurrency[];
export type FxRefreshableCurrency = (typeof FX_REFRESHABLE_CURRENCIES)[number];

export type FxSource = 'frankfurter' | 'demo';

export interface FxRate {
  readonly currency: FxRefreshableCurrency;
  readonly ilsRate: number;
}

export interface FxRatesReport {
  readonly rates: readonly FxRate[];
  /** The service's reference date, YYYY-MM-DD; empty when the reply carried none. */
  readonly asOf: string;
  readonly source: FxSource;
}

export type FxErrorCode = 'NETWORK' | 'BAD_RESPONSE' | 'INTERNAL' | 'NOT_DESKTOP' | 'IPC_FAILED';

export interface FxError {
  readonly code: FxErrorCode | string;
  readonly message: string;
}

export type FxResult = { readonly ok: true; readonly report: FxRatesReport } | { readonly ok: false; readonly error: FxError };

export const NOT_DESKTOP_FX: FxError = {
  code: 'NOT_DESKTOP',
  message:
    'Fetching live rates is a call the desktop app makes outside the webview, and a browser dev session cannot make it.',
};

const UNREADABLE: FxError = {
  code: 'BAD_RESPONSE',
  message: 'The rate refresh answered in a shape this build does not understand, so nothing was updated.',
};

/** The native answer, keeping only usable quotes of the refreshable currencies; null when none is left. */
export function readFxRatesReport(value: unknown): { rates: FxRate[]; asOf: string } | null {
  if (value == null || typeof value !== 'object') return null;
  const record = value as { rates?: unknown; asOf?: unknown };
  if (!Array.isArray(record.rates) || typeof record.asOf !== 'string') return null;
  const rates: FxRate[] = [];
  for (const entry of record.rates) {
    if (entry == null || typeof entry !== 'object') continue;
    const { currency, ilsRate } = entry as { currency?: unknown; ilsRate?: unknown };
    if (typeof currency !== 'string' || !(FX_REFRESHABLE_CURRENCIES as readonly string[]).includes(currency)) continue;
    if (typeof ilsRate !== 'number' || !Number.isFinite(ilsRate) || ilsRate <= 0) continue;
    rates.push({ currency: currency as FxRefreshableCurrency, ilsRate });
  }
  return rates.length === 0 ? null : { rates, asOf: record.asOf };
}

export function toFxError(rejection: unknown): FxError {
  if (rejection != null && typeof rejection === 'object') {
    const { code, message } = rejection as { code?: unknown; message?: unknown };
    if (typeof code === 'string') return { code, message: typeof message === 'string' ? message : code };
  }
  return {
    code: 'IPC_FAILED',
    message: `The rates could not be refreshed, and the failure did not say why: ${thrownText(rejection)}`,
  };
}

export async function fetchFxRates(): Promise<FxResult> {
  if (!isDesktopShell()) return { ok: false, error: NOT_DESKTOP_FX };
  let answer: unknown;
  try {
    answer = await invoke(FETCH_FX_RATES_COMMAND, {});
  } catch (rejection) {
    return { ok: false, error: toFxError(rejection) };
  }
  const read = readFxRatesReport(answer);
  if (read === null) return { ok: false, error: UNREADABLE };
  return { ok: true, report: { ...read, source: 'frankfurter' } };
}

/** The demo build's rates: always an answer, never the network. */
export function demoFetchFxRates(now: Date = new Date()): Promise<FxResult> {
  return Promise.resolve({
    ok: true,
    report: {
      rates: [
        { currency: 'USD', ilsRate: 3.72 },
        { currency: 'EUR', ilsRate: 4.05 },
        { currency: 'GBP', ilsRate: 4.76 },
      ],
      asOf: now.toISOString().slice(0, 10),
      source: 'demo',
    },
  });
}
