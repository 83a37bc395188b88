// The current month's retainer, derived rather than stored until somebody
// invoices or banks it. Pure: the present is always an argument.
import type { PaymentRow, StudioCurrency } from '@/lib/supabase';
import { currentPeriod, type Period, type RetainerBearing } from './retainer';

export interface ScheduleClient extends RetainerBearing {
  readonly currency: string;
}

export interface ScheduleProject {
  readonly id: string;
  readonly status?: string;
  readonly client_id?: string | null;
  readonly client_monthly_price?: number | null;
  readonly currency?: string | null;
}

export interface ScheduleLedgerRow {
  readonly client_id: string;
  readonly kind: string;
  readonly period_month: string | null;
}

/** A month that is owed and not on the ledger; it has no id. */
export interface PlannedRetainer {
  readonly clientId: string;
  /** The single build whose price produced it, else null. */
  readonly projectId: string | null;
  readonly period: Period;
  readonly amount: number;
  readonly currency: string;
  /** YYYY-MM-DD. */
  readonly dueDate: string;
  readonly source: 'project' | 'client';
}

/** The due day of a client whose contract names none. */
export const RETAINER_DEFAULT_DUE_DAY = 5;
/** The colon makes it impossible as a UUID, so it never collides with a stored id. */
export const VIRTUAL_RETAINER_PREFIX = 'virtual:retainer:';

export function retainerDueDay(client: Pick<RetainerBearing, 'retainer_due_day'>): number {
  const day = client.retainer_due_day;
  if (day == null || !Number.isFinite(day)) return RETAINER_DEFAULT_DUE_DAY;
  return Math.min(28, Math.max(1, Math.trunc(day)));
}

export function retainerDueDate(period: Period, day: number): string {
  return `${period.slice(0, 8)}${String(day).padStart(2, '0')}`;
}

export interface RetainerAmount {
  readonly amount: number;
  readonly projectId: string | null;
  readonly source: 'project' | 'client';
  /** The currency the amount is in. */
  readonly currency: string;
}

function isLiveBuild(project: ScheduleProject, clientId: string): boolean {
  return (
    project.client_id === clientId &&
    (project.status === 'active' || project.status === 'launched') &&
    project.client_monthly_price != null &&
    project.client_monthly_price > 0
  );
}

/**
 * What this month's retainer is worth. Priced builds win, but only when they
 * are priced in one currency (a build without a currency counts as the
 * client's): two currencies cannot be summed into one figure, so builds that
 * disagree fall back to the client's own recorded retainer.
 */
export function retainerAmount(client: ScheduleClient, projects: readonly ScheduleProject[]): RetainerAmount {
  const builds = projects.filter((project) => isLiveBuild(project, client.id));
  const currencies = new Set(builds.map((build) => build.currency ?? client.currency));
  if (builds.length > 0 && currencies.size === 1) {
    const [currency] = [...currencies] as [string];
    return {
      amount: builds.reduce((sum, build) => sum + (build.client_monthly_price ?? 0), 0),
      projectId: builds.length === 1 ? builds[0]!.id : null,
      source: 'project',
      currency,
    };
  }
  return { amount: client.monthly_retainer ?? 0, projectId: null, source: 'client', currency: client.currency };
}

/** The month's retainer as owed, without looking at the ledger; null when nothing is owed. */
export function plannedRetainer(
  client: ScheduleClient,
  projects: readonly ScheduleProject[],
  period: Period,
): PlannedRetainer | null {
  if (client.stage !== 'launched') return null;
  const launched = client.launched_date;
  if (launched != null && /^\d{4}-\d{2}/.test(launched) && period < `${launched.slice(0, 7)}-01`) return null;
  const { amount, projectId, source, currency } = retainerAmount(client, projects);
  if (!(amount > 0)) return null;
  return {
    clientId: client.id,
    projectId,
    period,
    amount,
    currency,
    dueDate: retainerDueDate(period, retainerDueDay(client)),
    source,
  };
}

/** This month's owed retainers that no ledger row covers. A past month is never back-filled. */
export function currentRetainers(
  clients: readonly ScheduleClient[],
  projects: readonly ScheduleProject[],
  ledger: readonly ScheduleLedgerRow[],
  now: Date = new Date(),
): PlannedRetainer[] {
  const period = currentPeriod(now);
  const out: PlannedRetainer[] = [];
  for (const client of clients) {
    const covered = ledger.some(
      (row) => row.client_id === client.id && row.kind === 'retainer' && row.period_month === period,
    );
    if (covered) continue;
    const planned = plannedRetainer(client, projects, period);
    if (planned) out.push(planned);
  }
  return out;
}

export function virtualRetainerId(clientId: string, period: Period): string {
  return `${VIRTUAL_RETAINER_PREFIX}${clientId}:${period}`;
}

export function isVirtualRetainer(paymentId: string): boolean {
  return paymentId.startsWith(VIRTUAL_RETAINER_PREFIX);
}

export function parseVirtualRetainerId(paymentId: string): { clientId: string; period: Period } | null {
  if (!isVirtualRetainer(paymentId)) return null;
  const rest = paymentId.slice(VIRTUAL_RETAINER_PREFIX.length);
  const at = rest.lastIndexOf(':');
  if (at <= 0) return null;
  const period = rest.slice(at + 1);
  if (!/^\d{4}-\d{2}-01$/.test(period)) return null;
  return { clientId: rest.slice(0, at), period };
}

export function asVirtualPayment(planned: PlannedRetainer): PaymentRow {
  const stamp = `${planned.period}T00:00:00.000Z`;
  return {
    id: virtualRetainerId(planned.clientId, planned.period),
    client_id: planned.clientId,
    project_id: planned.projectId,
    change_order_id: null,
    kind: 'retainer',
    sequence: null,
    period_month: planned.period,
    description: null,
    amount: planned.amount,
    currency: (planned.currency || 'ILS') as StudioCurrency,
    status: 'planned',
    due_date: planned.dueDate,
    invoice_ref: null,
    invoiced_at: null,
    paid_at: null,
    created_by: null,
    created_at: stamp,
    updated_at: stamp,
  };
}

/** The ledger with this month's derived retainers appended; nothing else changes. */
export function withVirtualRetainers(
  ledger: readonly PaymentRow[],
  clients: readonly ScheduleClient[],
  projects: readonly ScheduleProject[],
  now: Date = new Date(),
): PaymentRow[] {
  return [...ledger, ...currentRetainers(clients, projects, ledger, now).map(asVirtualPayment)];
}
