// The retainer rules: whether a client's month is paid, due or overdue, and
// what is owed and banked. Months are the studio calendar's
// (lib/studioCalendar), which is exported from here as well.
import { businessDateParts, currentPeriod, periodOf, type Period } from '@/lib/studioCalendar';

export * from '@/lib/studioCalendar';

// ---- Retainer status -------------------------------------------------------

export type RetainerStatus = 'paid' | 'due' | 'overdue' | 'n_a';

/** The client columns the retainer rules read. */
export interface RetainerBearing {
  readonly id: string;
  readonly stage: string;
  readonly monthly_retainer: number | null;
  readonly retainer_due_day: number | null;
  readonly launched_date: string | null;
}

/**
 * The ledger columns the rules read. Kind and status are optional so a bare
 * record of a banked month still reads as one (absent: a paid retainer).
 */
export interface RetainerPaid {
  readonly client_id: string;
  readonly period_month: string | null;
  readonly kind?: string;
  readonly status?: string;
  readonly amount?: number;
  readonly paid_at?: string | null;
}

/** Rule 1 alone: launched, with a positive monthly retainer. */
export function retainerApplies(client: RetainerBearing): boolean {
  return client.stage === 'launched' && client.monthly_retainer != null && client.monthly_retainer > 0;
}

/** The rows that are retainer rows; a row that does not say its kind counts as one. */
export function retainerRows<Row extends RetainerPaid>(payments: readonly Row[]): Row[] {
  return payments.filter((row) => row.kind === undefined || row.kind === 'retainer');
}

function launchPeriod(client: RetainerBearing): Period | null {
  const date = client.launched_date;
  if (date == null || !/^\d{4}-\d{2}/.test(date)) return null;
  return `${date.slice(0, 7)}-01`;
}

/**
 * Where one month of a client's retainer stands. Only a paid retainer row
 * makes a month paid: a planned or invoiced row is money still owed, and a
 * written-off month is no longer chased, so it reads as not applicable.
 */
export function statusForPeriod(
  client: RetainerBearing,
  period: Period,
  payments: readonly RetainerPaid[],
  now: Date = new Date(),
): RetainerStatus {
  if (!retainerApplies(client)) return 'n_a';
  const launch = launchPeriod(client);
  if (launch !== null && period < launch) return 'n_a';
  const rows = retainerRows(payments).filter((row) => row.client_id === client.id && row.period_month === period);
  if (rows.some((row) => (row.status ?? 'paid') === 'paid')) return 'paid';
  if (rows.some((row) => row.status === 'written_off')) return 'n_a';
  const current = currentPeriod(now);
  if (period < current) return 'overdue';
  if (period === current && client.retainer_due_day != null && businessDateParts(now).day > client.retainer_due_day) {
    return 'overdue';
  }
  return 'due';
}

/** The clients whose current month is overdue. */
export function overdueRetainers<Client extends RetainerBearing>(
  clients: readonly Client[],
  payments: readonly RetainerPaid[],
  now: Date = new Date(),
): Client[] {
  const period = currentPeriod(now);
  return clients.filter((client) => statusForPeriod(client, period, payments, now) === 'overdue');
}

/** The monthly retainers owed, summed without converting: a caller with several currencies converts first. */
export function contractedMrr(clients: readonly RetainerBearing[]): number {
  return clients.filter(retainerApplies).reduce((sum, client) => sum + (client.monthly_retainer ?? 0), 0);
}

export function collectedInPeriod(payments: readonly RetainerPaid[], period: Period): number {
  return payments.filter((row) => row.period_month === period).reduce((sum, row) => sum + (row.amount ?? 0), 0);
}

/** Every kind of row banked in the studio's current month. */
export function collectedInMonth(payments: readonly RetainerPaid[], now: Date = new Date()): number {
  const period = currentPeriod(now);
  let sum = 0;
  for (const row of payments) {
    if (row.paid_at == null) continue;
    const at = new Date(row.paid_at);
    if (Number.isNaN(at.getTime())) continue;
    if (periodOf(at) === period) sum += row.amount ?? 0;
  }
  return sum;
}
