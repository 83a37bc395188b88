// The two derivations of the client screens: the money strip and the
// "Needs attention" lists.
import {
  buildRateMap,
  forClient,
  OPEN_CLIENT_STAGES,
  retainerApplies,
  toIls,
  type OverdueRow,
  type RateMap,
} from '@/lib/data';
import type { ClientRow, ExchangeRateRow, PaymentRow } from '@/lib/supabase';
import { counted, daysAgo } from '@/lib/format';

export const COLD_LEAD_DAYS = 14;
export const LAUNCH_WINDOW_DAYS = 14;
const DAY_MS = 86_400_000;

export interface ClientMoneyStats {
  readonly collectedIls: number;
  readonly outstandingIls: number;
  readonly mrrIls: number;
  readonly activeClients: number;
  /** Clients left out of the figures because one of their amounts has no rate. */
  readonly unconvertedClientIds: string[];
}

export interface NeedsTodayResult {
  readonly overdueLedger: readonly OverdueRow[];
  readonly coldLeads: ClientRow[];
  readonly upcomingLaunches: ClientRow[];
}

export const ratesBuiltFrom = (rows: readonly ExchangeRateRow[] | undefined): RateMap => buildRateMap(rows);

type MoneyRow = Pick<PaymentRow, 'client_id' | 'amount' | 'currency' | 'status'>;

/**
 * Collected, outstanding and MRR in shekels. Each row converts in its own
 * currency, so an ILS client with a USD change order still adds both right;
 * a client with any amount that has no rate is left out of every figure and
 * named, never counted as zero.
 */
export function clientMoneyStats(
  clients: readonly ClientRow[],
  payments: readonly MoneyRow[],
  rates: RateMap,
): ClientMoneyStats {
  let collectedIls = 0;
  let outstandingIls = 0;
  let mrrIls = 0;
  const unconverted: string[] = [];
  for (const client of clients) {
    let collected = 0;
    let outstanding = 0;
    let ok = true;
    for (const row of forClient(payments, client.id)) {
      const counted = row.status === 'paid' || row.status === 'planned' || row.status === 'invoiced';
      if (!counted) continue;
      const ils = toIls(row.amount, row.currency, rates);
      if (ils === null) {
        ok = false;
        break;
      }
      if (row.status === 'paid') collected += ils;
      else outstanding += ils;
    }
    let mrr = 0;
    if (ok && retainerApplies(client)) {
      const ils = toIls(client.monthly_retainer, client.currency, rates);
      if (ils === null) ok = false;
      else mrr = ils;
    }
    if (!ok) {
      unconverted.push(client.id);
      continue;
    }
    collectedIls += collected;
    outstandingIls += outstanding;
    mrrIls += mrr;
  }
  return {
    collectedIls,
    outstandingIls,
    mrrIls,
    activeClients: clients.filter((c) => (OPEN_CLIENT_STAGES as readonly string[]).includes(c.stage)).length,
    unconvertedClientIds: unconverted,
  };
}

/** The MRR step alone. */
export function clientMrrIls(clients: readonly ClientRow[], rates: RateMap): number {
  return clients
    .filter(retainerApplies)
    .reduce((sum, c) => sum + (toIls(c.monthly_retainer, c.currency, rates) ?? 0), 0);
}

function readable(text: string | null): number | null {
  if (text == null) return null;
  const at = Date.parse(text.length === 10 ? `${text}T00:00:00Z` : text);
  return Number.isNaN(at) ? null : at;
}

export function needsYouToday(clients: readonly ClientRow[], overdueLedger: readonly OverdueRow[], now: Date = new Date()): NeedsTodayResult {
  const t = now.getTime();
  const coldLeads = clients.filter((c) => {
    if (c.stage !== 'lead' && c.stage !== 'in_talks') return false;
    const at = readable(c.last_contacted_at);
    return at === null || t - at > COLD_LEAD_DAYS * DAY_MS;
  });
  const upcomingLaunches = clients.filter((c) => {
    if (!['lead', 'in_talks', 'signed', 'in_delivery'].includes(c.stage)) return false;
    const at = readable(c.target_launch_date);
    return at !== null && at - t <= LAUNCH_WINDOW_DAYS * DAY_MS;
  });
  return { overdueLedger, coldLeads, upcomingLaunches };
}

export function needsTodayIsEmpty(result: NeedsTodayResult): boolean {
  return result.overdueLedger.length === 0 && result.coldLeads.length === 0 && result.upcomingLaunches.length === 0;
}

/** "Launch target was 20 days ago." and its siblings; a part-day counts as a whole one. */
export function launchSentence(target: string, now: Date = new Date()): string {
  const at = readable(target) ?? now.getTime();
  const d = Math.ceil((at - now.getTime()) / DAY_MS);
  if (d < 0) return `Launch target was ${daysAgo(-d)}.`;
  if (d === 0) return 'Launch target is today.';
  return `Launch target in ${counted(d, 'day')}.`;
}

export function coldLeadSentence(client: Pick<ClientRow, 'last_contacted_at'>, now: Date = new Date()): string {
  const at = readable(client.last_contacted_at);
  if (at === null) return 'Never contacted.';
  return `Last heard from ${counted(Math.max(0, Math.floor((now.getTime() - at) / DAY_MS)), 'day')} ago.`;
}
