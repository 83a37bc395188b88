// The two queues every money screen shows alike: what to invoice now, and
// what is late. Pure: the present is always an argument.
import type { ChangeOrderRow, PaymentRow, StageTransitionRow } from '@/lib/supabase';
import { daysOverdue, overdueFlag, paymentLabel, type OverdueFlag } from './payments';
import { businessToday } from './retainer';
import {
  asVirtualPayment,
  currentRetainers,
  isVirtualRetainer,
  type ScheduleClient,
  type ScheduleProject,
  withVirtualRetainers,
} from './retainerSchedule';
import { SETUP_INSTALMENT_LABELS } from './studioPolicy';

export type InstalmentTrigger = 'signing' | 'design_approval' | 'launch';

export const INSTALMENT_TRIGGER: Readonly<Record<1 | 2 | 3, InstalmentTrigger>> = {
  1: 'signing',
  2: 'design_approval',
  3: 'launch',
};

/** The stage a build must have reached for the trigger to have fired. */
export const TRIGGER_STAGE: Readonly<Record<InstalmentTrigger, number | null>> = {
  signing: null,
  design_approval: 3,
  launch: 6,
};

export const TRIGGER_SENTENCE: Readonly<Record<InstalmentTrigger, string>> = {
  signing: 'Raised when the client agreement was signed.',
  design_approval: 'The plan and design were approved — this instalment is due.',
  launch: 'The build reached Release — the final instalment is due.',
};

export type ScheduleTransition = Pick<StageTransitionRow, 'project_id' | 'from_stage' | 'to_stage' | 'created_at'>;

export interface ToInvoiceRow {
  readonly key: string;
  readonly kind: 'change_order' | 'setup' | 'retainer';
  readonly clientId: string;
  readonly projectId: string | null;
  readonly label: string;
  readonly amount: number;
  readonly currency: string;
  readonly dueDate: string | null;
  readonly reason: string;
  /** The ledger row to act on; a virtual one for a derived retainer, null for a change order with no row yet. */
  readonly payment: PaymentRow | null;
  readonly order: ChangeOrderRow | null;
}

export interface OverdueRow {
  readonly key: string;
  readonly payment: PaymentRow;
  readonly clientId: string;
  readonly days: number;
  readonly flag: OverdueFlag;
  readonly virtual: boolean;
}

export interface QueueCounts {
  readonly toInvoice: number;
  readonly overdue: number;
  readonly workPaused: number;
  readonly termination: number;
}

/** The first date a build moved forward to the trigger's stage; bounces never count. */
export function triggerFiredAt(
  trigger: InstalmentTrigger,
  projectId: string,
  transitions: readonly ScheduleTransition[],
): string | null {
  const stage = TRIGGER_STAGE[trigger];
  if (stage === null) return null;
  let first: string | null = null;
  for (const t of transitions) {
    if (t.project_id !== projectId || t.from_stage >= t.to_stage || t.to_stage < stage) continue;
    const date = t.created_at.slice(0, 10);
    if (first === null || date < first) first = date;
  }
  return first;
}

/** A stored due date wins; only a planned setup row 2 or 3 on a build takes its trigger's date. */
export function derivedDueDate(payment: PaymentRow, transitions: readonly ScheduleTransition[]): string | null {
  if (payment.due_date != null) return payment.due_date;
  if (payment.kind !== 'setup' || payment.status !== 'planned' || payment.project_id == null) return null;
  if (payment.sequence !== 2 && payment.sequence !== 3) return null;
  return triggerFiredAt(INSTALMENT_TRIGGER[payment.sequence], payment.project_id, transitions);
}

/** A derivation for reading, never written back. */
export function withDerivedDueDates(payments: readonly PaymentRow[], transitions: readonly ScheduleTransition[]): PaymentRow[] {
  return payments.map((p) => {
    if (p.due_date != null) return p;
    const due = derivedDueDate(p, transitions);
    return due === null ? p : { ...p, due_date: due };
  });
}

export function changeOrderDueDate(order: Pick<ChangeOrderRow, 'accepted_at'>): string | null {
  return order.accepted_at ? order.accepted_at.slice(0, 10) : null;
}

/** Accepted or delivered orders that no ledger row names yet. */
export function ordersAwaitingInvoice<Order extends Pick<ChangeOrderRow, 'id' | 'status'>>(
  orders: readonly Order[],
  paymentChangeOrderIds: readonly (string | null)[],
): Order[] {
  const named = new Set(paymentChangeOrderIds.filter((id): id is string => id != null));
  return orders.filter((o) => (o.status === 'accepted' || o.status === 'delivered') && !named.has(o.id));
}

export interface ToInvoiceInput {
  readonly payments: readonly PaymentRow[];
  readonly orders: readonly ChangeOrderRow[];
  readonly clients: readonly ScheduleClient[];
  readonly projects: readonly ScheduleProject[];
  readonly transitions: readonly ScheduleTransition[];
  readonly now?: Date;
}

export function toInvoice({ payments, orders, clients, projects, transitions, now = new Date() }: ToInvoiceInput): ToInvoiceRow[] {
  const rows: ToInvoiceRow[] = [];
  for (const order of ordersAwaitingInvoice(orders, payments.map((p) => p.change_order_id))) {
    rows.push({
      key: `order:${order.id}`,
      kind: 'change_order',
      clientId: order.client_id,
      projectId: order.project_id,
      label: `Change order · ${order.title}`,
      amount: order.quoted_amount,
      currency: order.currency,
      dueDate: changeOrderDueDate(order),
      reason: 'Accepted, and nothing on the ledger for it yet.',
      payment: null,
      order,
    });
  }
  for (const p of payments) {
    if (p.status !== 'planned' || isVirtualRetainer(p.id)) continue;
    if (p.kind === 'setup' && (p.sequence === 1 || p.sequence === 2 || p.sequence === 3)) {
      const trigger = INSTALMENT_TRIGGER[p.sequence];
      let fired: string | null;
      if (trigger === 'signing') fired = p.due_date ?? p.created_at.slice(0, 10);
      else fired = p.project_id == null ? null : triggerFiredAt(trigger, p.project_id, transitions);
      if (fired === null) continue;
      rows.push({
        key: `payment:${p.id}`,
        kind: 'setup',
        clientId: p.client_id,
        projectId: p.project_id,
        label: p.description?.trim() || SETUP_INSTALMENT_LABELS[p.sequence - 1] || paymentLabel(p),
        amount: p.amount,
        currency: p.currency,
        dueDate: p.due_date ?? fired,
        reason: TRIGGER_SENTENCE[trigger],
        payment: p,
        order: null,
      });
    } else if (p.kind === 'retainer') {
      rows.push({
        key: `payment:${p.id}`,
        kind: 'retainer',
        clientId: p.client_id,
        projectId: p.project_id,
        label: paymentLabel(p),
        amount: p.amount,
        currency: p.currency,
        dueDate: p.due_date,
        reason: 'This period’s retainer, on the ledger and not yet invoiced.',
        payment: p,
        order: null,
      });
    }
  }
  for (const planned of currentRetainers(clients, projects, payments, now)) {
    const payment = asVirtualPayment(planned);
    rows.push({
      key: payment.id,
      kind: 'retainer',
      clientId: planned.clientId,
      projectId: planned.projectId,
      label: paymentLabel(payment),
      amount: planned.amount,
      currency: planned.currency,
      dueDate: planned.dueDate,
      reason:
        planned.source === 'project'
          ? 'This period’s retainer, from the build’s contracted monthly price.'
          : 'This period’s retainer, from the client’s recorded monthly figure.',
      payment,
      order: null,
    });
  }
  return rows.sort((a, b) => {
    if (a.dueDate !== b.dueDate) {
      if (a.dueDate === null) return 1;
      if (b.dueDate === null) return -1;
      return a.dueDate < b.dueDate ? -1 : 1;
    }
    return a.label.localeCompare(b.label);
  });
}

export function toInvoiceLate(rows: readonly ToInvoiceRow[], now: Date = new Date()): ToInvoiceRow[] {
  const today = businessToday(now);
  return rows.filter((r) => r.dueDate !== null && r.dueDate < today);
}

/** Every row past its date, planned rows included: money not even asked for is late too. */
export function overdueQueue(payments: readonly PaymentRow[], now: Date = new Date()): OverdueRow[] {
  const out: OverdueRow[] = [];
  for (const payment of payments) {
    const days = daysOverdue(payment, now);
    if (days === null || days <= 0) continue;
    out.push({
      key: `payment:${payment.id}`,
      payment,
      clientId: payment.client_id,
      days,
      flag: overdueFlag(payment, now),
      virtual: isVirtualRetainer(payment.id),
    });
  }
  return out.sort((a, b) => b.days - a.days);
}

export function queueCounts(toInvoiceRows: readonly ToInvoiceRow[], overdueRows: readonly OverdueRow[]): QueueCounts {
  return {
    toInvoice: toInvoiceRows.length,
    overdue: overdueRows.length,
    workPaused: overdueRows.filter((r) => r.flag === 'work_paused').length,
    termination: overdueRows.filter((r) => r.flag === 'termination').length,
  };
}

/** The one overdue list of a screen: the stored ledger with derived due dates, this month's derived retainers, now. */
export function screenOverdueList(
  ledger: readonly PaymentRow[],
  transitions: readonly ScheduleTransition[],
  clients: readonly ScheduleClient[],
  projects: readonly ScheduleProject[],
  now: Date = new Date(),
): OverdueRow[] {
  return overdueQueue(withVirtualRetainers(withDerivedDueDates(ledger, transitions), clients, projects, now), now);
}

