// The payments ledger: every money event of every client, from agreed to
// banked. Reads, the arithmetic over any slice, the status transitions and the
// retainer month writers. The backend's `payments_guard()` and checks decide;
// this predicts them, never more strictly.
import { demoState } from '@/lib/demo/state';
import { ledgerSums, type LedgerSum } from '@/lib/money/ledger';
import {
  PAYMENT_KINDS,
  PAYMENT_STATUSES,
  STUDIO_CURRENCIES,
  type PaymentFilter,
  type PaymentKind,
  type PaymentRow,
  type PaymentStatus,
  type StudioCurrency,
  type TolvaranClient,
} from '@/lib/supabase';
import { recordDemoAudit } from './audit';
import { DataRefusal } from './errors';
import { requireTextLimits, requireTextWithin, textLimit } from './textLimits';
import {
  deleted,
  isBlank,
  isDemo,
  newUuid,
  nowIso,
  requireInVocabulary,
  requireRaw,
  requireStudioActor,
  row,
  settle,
  type Actor,
} from './internal';
import { businessToday, type Period } from './retainer';
import type { PlannedRetainer } from './retainerSchedule';
import {
  DEFAULT_CURRENCY,
  OVERDUE_TERMINATION_DAYS,
  OVERDUE_WORK_PAUSED_DAYS,
  SETUP_INSTALMENT_LABELS,
} from './studioPolicy';
import { deleteStudioRow, insertDemoStudioRow, updateStudioRow } from './studioRows';

export type OverdueFlag = 'none' | 'work_paused' | 'termination';

export interface LedgerSummary {
  /** The three sums, present only when the slice is in one currency (or empty): two currencies never add into one figure. */
  readonly collected?: number;
  readonly outstanding?: number;
  readonly contracted?: number;
  readonly overdue: PaymentRow[];
  /** The first row's currency, or null for an empty slice. */
  readonly currency: string | null;
  readonly flag: OverdueFlag;
  /** The same sums per currency: the figures to print when a slice mixes currencies. */
  readonly byCurrency: LedgerSum[];
}

export interface PaymentInput {
  readonly client_id: string;
  readonly project_id?: string | null;
  readonly change_order_id?: string | null;
  readonly kind: PaymentKind;
  readonly sequence?: 1 | 2 | 3 | null;
  readonly period_month?: string | null;
  readonly description?: string | null;
  readonly amount: number;
  readonly currency?: StudioCurrency;
  readonly due_date?: string | null;
}

// ---- Reads -------------------------------------------------------------------

export function listPayments(client: TolvaranClient, filter: PaymentFilter = {}): Promise<readonly PaymentRow[]> {
  return client.db.listPayments(filter);
}

// ---- Arithmetic ----------------------------------------------------------------

type Amounted = Pick<PaymentRow, 'amount' | 'status'>;

const sum = (rows: readonly Amounted[]) => rows.reduce((total, r) => total + (Number.isFinite(r.amount) ? r.amount : 0), 0);

export function collected(rows: readonly Amounted[]): number {
  return sum(rows.filter((r) => r.status === 'paid'));
}

export function outstanding(rows: readonly Amounted[]): number {
  return sum(rows.filter((r) => r.status === 'planned' || r.status === 'invoiced'));
}

/** Every row, written-off included: what was agreed, not what is owed. */
export function contracted(rows: readonly Amounted[]): number {
  return sum(rows);
}

const DAY_MS = 86_400_000;

function utcMidnight(date: string): number | null {
  if (!/^\d{4}-\d{2}-\d{2}/.test(date)) return null;
  const ms = Date.parse(`${date.slice(0, 10)}T00:00:00Z`);
  return Number.isNaN(ms) ? null : ms;
}

/** Whole days past due in the studio's calendar; null for a settled or undated row. */
export function daysOverdue(payment: Pick<PaymentRow, 'status' | 'due_date'>, now: Date = new Date()): number | null {
  if (payment.status === 'paid' || payment.status === 'written_off' || payment.due_date == null) return null;
  const due = utcMidnight(payment.due_date);
  const today = utcMidnight(businessToday(now));
  if (due === null || today === null) return null;
  return Math.max(0, Math.round((today - due) / DAY_MS));
}

function flagForDays(days: number | null): OverdueFlag {
  if (days === null) return 'none';
  if (days > OVERDUE_TERMINATION_DAYS) return 'termination';
  if (days > OVERDUE_WORK_PAUSED_DAYS) return 'work_paused';
  return 'none';
}

export function overdueFlag(payment: Pick<PaymentRow, 'status' | 'due_date'>, now: Date = new Date()): OverdueFlag {
  return flagForDays(daysOverdue(payment, now));
}

const FLAG_RANK: Record<OverdueFlag, number> = { none: 0, work_paused: 1, termination: 2 };

export function worseFlag(a: OverdueFlag, b: OverdueFlag): OverdueFlag {
  return FLAG_RANK[b] > FLAG_RANK[a] ? b : a;
}

export function overduePayments<Row extends Pick<PaymentRow, 'status' | 'due_date'>>(
  rows: readonly Row[],
  now: Date = new Date(),
): Row[] {
  return rows
    .map((r) => ({ r, days: daysOverdue(r, now) ?? 0 }))
    .filter((x) => x.days > 0)
    .sort((a, b) => b.days - a.days)
    .map((x) => x.r);
}

export function awaitingInvoice<Row extends Pick<PaymentRow, 'status'>>(rows: readonly Row[]): Row[] {
  return rows.filter((r) => r.status === 'planned');
}

export function ofKind<Row extends Pick<PaymentRow, 'kind' | 'sequence'>>(rows: readonly Row[], kind: PaymentKind): Row[] {
  const out = rows.filter((r) => r.kind === kind);
  if (kind === 'setup') out.sort((a, b) => (a.sequence ?? 0) - (b.sequence ?? 0));
  return out;
}

export function forClient<Row extends Pick<PaymentRow, 'client_id'>>(rows: readonly Row[], clientId: string): Row[] {
  return rows.filter((r) => r.client_id === clientId);
}

export function forProject<Row extends Pick<PaymentRow, 'project_id'>>(rows: readonly Row[], projectId: string): Row[] {
  return rows.filter((r) => r.project_id === projectId);
}

export function ledgerSummary(rows: readonly PaymentRow[], now: Date = new Date()): LedgerSummary {
  const overdue = overduePayments(rows, now);
  const byCurrency = ledgerSums(rows);
  const single = byCurrency.length <= 1 ? { collected: collected(rows), outstanding: outstanding(rows), contracted: contracted(rows) } : {};
  return {
    ...single,
    overdue,
    currency: rows[0]?.currency ?? null,
    flag: overdue.reduce<OverdueFlag>((worst, r) => worseFlag(worst, overdueFlag(r, now)), 'none'),
    byCurrency,
  };
}

export function paymentLabel(payment: Pick<PaymentRow, 'description' | 'kind' | 'sequence' | 'period_month'>): string {
  if (!isBlank(payment.description)) return payment.description!.trim();
  switch (payment.kind) {
    case 'setup': {
      const n = payment.sequence;
      if (n == null) return 'Setup';
      return SETUP_INSTALMENT_LABELS[n - 1] ?? `Instalment ${n}`;
    }
    case 'retainer':
      return payment.period_month ? `Retainer · ${payment.period_month.slice(0, 7)}` : 'Retainer';
    case 'change_order':
      return 'Change order';
    default:
      return 'Other';
  }
}

const KIND_ORDER: Record<string, number> = { setup: 0, retainer: 1, change_order: 2, other: 3 };

/** Setup by sequence, then retainers newest period first, then change orders and others oldest first. */
export function ledgerOrder<Row extends PaymentRow>(rows: readonly Row[]): Row[] {
  return [...rows].sort((a, b) => {
    const byKind = (KIND_ORDER[a.kind] ?? 4) - (KIND_ORDER[b.kind] ?? 4);
    if (byKind !== 0) return byKind;
    if (a.kind === 'setup') return (a.sequence ?? 0) - (b.sequence ?? 0);
    if (a.kind === 'retainer') return (b.period_month ?? '').localeCompare(a.period_month ?? '');
    return a.created_at.localeCompare(b.created_at);
  });
}

// ---- Validation ----------------------------------------------------------------

const PERIOD_SHAPE = /^\d{4}-\d{2}-01$/;

export function checkPaymentAmount(amount: unknown): void {
  if (typeof amount !== 'number' || !Number.isFinite(amount)) {
    throw new DataRefusal('AMOUNT_NEGATIVE', 'A payment amount has to be a number.');
  }
  if (amount < 0) {
    throw new DataRefusal(
      'AMOUNT_NEGATIVE',
      'A payment cannot be negative — the column carries a `>= 0` CHECK.',
      'A refund is a payment of its own, not a negative one.',
    );
  }
}

export function checkPaymentKind(kind: string): void {
  requireInVocabulary(kind, PAYMENT_KINDS, 'PAYMENT_KIND_SHAPE', `“${kind}” is not a kind of payment.`);
}

export function checkPaymentStatus(status: string): void {
  requireInVocabulary(status, PAYMENT_STATUSES, 'PAYMENT_STATUS_SHAPE', `“${status}” is not a payment status.`);
}

export function checkStudioCurrency(currency: string): void {
  requireInVocabulary(currency, STUDIO_CURRENCIES, 'STUDIO_CURRENCY_SHAPE', `“${currency}” is not one of the studio's currencies.`);
}

export function checkPeriod(period: string): void {
  if (PERIOD_SHAPE.test(period)) return;
  throw new DataRefusal(
    'RETAINER_PERIOD_SHAPE',
    `“${period}” is not a retainer period. A period is the first of its month — 2026-08-01.`,
    'Use `currentPeriod()` or `periodOffset()` from `lib/data/retainer`.',
  );
}

type Stamped = Pick<PaymentRow, 'status' | 'invoiced_at' | 'paid_at'>;

/** The guard's timestamp rules, tested on the row a transition is about to produce. */
export function requireTimestampAgreement(next: Stamped): void {
  const fail = (message: string, hint: string) => {
    throw new DataRefusal('PAYMENT_TIMESTAMP_SHAPE', message, hint);
  };
  if (next.status === 'paid' && next.paid_at == null) {
    fail('A payment marked paid carries the date it landed.', 'PAY_PAID_AT_REQUIRED is the database’s name for this.');
  }
  if (next.status !== 'paid' && next.paid_at != null) {
    fail(
      `This payment is ${next.status}, so it has no paid date.`,
      'A dated row that is not paid gets counted as collected by anything reading the date.',
    );
  }
  if ((next.status === 'invoiced' || next.status === 'paid') && next.invoiced_at == null) {
    fail(
      `A payment that has been ${next.status} carries the date it was invoiced.`,
      'PAY_INVOICED_AT_REQUIRED is the database’s name for this.',
    );
  }
  if (next.status === 'planned' && next.invoiced_at != null) {
    fail(
      'A planned payment has not been invoiced, so it has no invoice date.',
      'Move it to invoiced, or clear the invoice reference with it.',
    );
  }
}

// ---- Writes ----------------------------------------------------------------------

function insertDemo(actor: Actor, payment: PaymentRow): Promise<PaymentRow> {
  return insertDemoStudioRow(actor, 'payments', demoState().payments, payment);
}

async function clientLedger(client: TolvaranClient, clientId: string): Promise<readonly PaymentRow[]> {
  return client.db.listPayments({ clientId });
}

function hasRetainerFor(ledger: readonly PaymentRow[], period: string): boolean {
  return ledger.some((r) => r.kind === 'retainer' && r.period_month === period);
}

export async function createPayment(client: TolvaranClient, input: PaymentInput): Promise<PaymentRow> {
  const actor = await requireStudioActor(client, 'payments_insert', 'add a payment');
  requireTextLimits('payments', input);
  checkPaymentKind(input.kind);
  checkPaymentAmount(input.amount);
  const currency = input.currency ?? DEFAULT_CURRENCY;
  checkStudioCurrency(currency);
  const period = input.period_month ?? null;
  if (input.kind === 'retainer') {
    if (period === null) {
      throw new DataRefusal(
        'RETAINER_PERIOD_SHAPE',
        'A retainer payment is for a month, and this one does not say which.',
        '`payments_retainer_needs_period` is the CHECK; pass `period_month`.',
      );
    }
    checkPeriod(period);
    if (hasRetainerFor(await clientLedger(client, input.client_id), period)) {
      throw new DataRefusal(
        'RETAINER_ALREADY_PAID',
        `${period.slice(0, 7)} is already on this client's ledger.`,
        'The ledger holds one retainer row per client per month — unmark it first if the amount was wrong.',
      );
    }
  } else if (period !== null) {
    checkPeriod(period);
  }
  const fields = {
    client_id: input.client_id,
    project_id: input.project_id ?? null,
    change_order_id: input.change_order_id ?? null,
    kind: input.kind,
    sequence: input.sequence ?? null,
    period_month: period,
    description: input.description ?? null,
    amount: input.amount,
    currency: currency as StudioCurrency,
    status: 'planned' as const,
    due_date: input.due_date ?? null,
    invoice_ref: null,
    invoiced_at: null,
    paid_at: null,
    created_by: actor.userId,
  };
  if (!isDemo(client)) return row<PaymentRow>(requireRaw(client).from('payments').insert(fields).select().single());
  const at = nowIso();
  return insertDemo(actor, { ...fields, id: newUuid(), created_at: at, updated_at: at });
}

type Transition = (current: PaymentRow) => Pick<PaymentRow, 'status' | 'invoiced_at' | 'paid_at' | 'invoice_ref'>;

// The one shared step of every status move: role, the current row, the patch
// built from it, the guard's rules on the result, one update.
async function transition(
  client: TolvaranClient,
  paymentId: string,
  what: string,
  build: Transition,
): Promise<PaymentRow> {
  const actor = await requireStudioActor(client, 'payments_update', what);
  const current = isDemo(client)
    ? demoState().payments.find((r) => r.id === paymentId)
    : (await client.db.listPayments()).find((r) => r.id === paymentId);
  if (current === undefined) throw new DataRefusal('NOT_FOUND', `No payment with id ${paymentId}.`);
  const patch = build(current);
  checkPaymentStatus(patch.status);
  requireTimestampAgreement(patch);
  return updateStudioRow(client, actor, 'payments', () => demoState().payments, paymentId, patch, 'payment');
}

export async function markInvoiced(
  client: TolvaranClient,
  paymentId: string,
  invoiceRef: string,
  at: Date = new Date(),
): Promise<PaymentRow> {
  if (isBlank(invoiceRef)) {
    throw new DataRefusal('FIELD_BLANK', 'An invoice reference cannot be blank — it is how this row is found again.');
  }
  requireTextLimits('payments', { invoice_ref: invoiceRef });
  const stamp = at.toISOString();
  return transition(client, paymentId, 'mark a payment invoiced', () => ({
    status: 'invoiced',
    invoiced_at: stamp,
    paid_at: null,
    invoice_ref: invoiceRef.trim(),
  }));
}

/** A client who paid without an invoice still gets an invoice date: the payment date. */
export function markPaid(client: TolvaranClient, paymentId: string, at: Date = new Date()): Promise<PaymentRow> {
  const stamp = at.toISOString();
  return transition(client, paymentId, 'mark a payment paid', (current) => ({
    status: 'paid',
    invoiced_at: current.invoiced_at ?? stamp,
    paid_at: stamp,
    invoice_ref: current.invoice_ref,
  }));
}

/** Back to invoiced when the row carries a reference and an invoice date, else to planned. */
export function unmarkPaid(client: TolvaranClient, paymentId: string): Promise<PaymentRow> {
  return transition(client, paymentId, 'unmark a payment', (current) =>
    !isBlank(current.invoice_ref) && current.invoiced_at != null
      ? { status: 'invoiced', invoiced_at: current.invoiced_at, paid_at: null, invoice_ref: current.invoice_ref }
      : { status: 'planned', invoiced_at: null, paid_at: null, invoice_ref: null },
  );
}

export function writeOff(client: TolvaranClient, paymentId: string): Promise<PaymentRow> {
  return transition(client, paymentId, 'write off a payment', (current) => ({
    status: 'written_off',
    invoiced_at: current.invoiced_at,
    paid_at: null,
    invoice_ref: current.invoice_ref,
  }));
}

export async function setPaymentAmount(client: TolvaranClient, paymentId: string, amount: number): Promise<PaymentRow> {
  const actor = await requireStudioActor(client, 'payments_update', 'change a payment amount');
  checkPaymentAmount(amount);
  return updateStudioRow(client, actor, 'payments', () => demoState().payments, paymentId, { amount }, 'payment');
}

export async function deletePayment(client: TolvaranClient, paymentId: string): Promise<void> {
  const actor = await requireStudioActor(client, 'payments_delete', 'delete a payment');
  return deleteStudioRow(client, actor, 'payments', () => demoState().payments, paymentId, 'payment');
}

export interface RetainerPaidOptions {
  readonly paidAt?: Date;
  readonly notes?: string | null;
  readonly currency?: StudioCurrency;
  readonly projectId?: string | null;
}

/** The one writer that skips planned: a retainer row created because the money arrived. */
export async function markRetainerPaid(
  client: TolvaranClient,
  clientId: string,
  period: Period,
  amount: number,
  options: RetainerPaidOptions = {},
): Promise<PaymentRow> {
  const actor = await requireStudioActor(client, 'payments_insert', 'mark a retainer paid');
  requireTextWithin('Retainer note', options.notes, textLimit('payments', 'description'));
  checkPeriod(period);
  checkPaymentAmount(amount);
  const currency = options.currency ?? DEFAULT_CURRENCY;
  checkStudioCurrency(currency);
  if (hasRetainerFor(await clientLedger(client, clientId), period)) {
    throw new DataRefusal(
      'RETAINER_ALREADY_PAID',
      `${period.slice(0, 7)} is already marked paid for this client.`,
      'Unmark it first if the amount was wrong — the ledger holds one row per client per month.',
    );
  }
  const stamp = (options.paidAt ?? new Date()).toISOString();
  const fields = {
    client_id: clientId,
    project_id: options.projectId ?? null,
    change_order_id: null,
    kind: 'retainer' as const,
    sequence: null,
    period_month: period,
    description: options.notes ?? null,
    amount,
    currency: currency as StudioCurrency,
    status: 'paid' as PaymentStatus,
    due_date: null,
    invoice_ref: null,
    invoiced_at: stamp,
    paid_at: stamp,
    created_by: actor.userId,
  };
  if (!isDemo(client)) return row<PaymentRow>(requireRaw(client).from('payments').insert(fields).select().single());
  const at = nowIso();
  return insertDemo(actor, { ...fields, id: newUuid(), created_at: at, updated_at: at });
}

/**
 * Removes a banked retainer month. Only paid rows go: a planned or invoiced
 * row for the month carries an invoice the studio raised and stays.
 */
export async function unmarkRetainerPaid(client: TolvaranClient, clientId: string, period: Period): Promise<void> {
  const actor = await requireStudioActor(client, 'payments_delete', 'unmark a retainer');
  checkPeriod(period);
  if (!isDemo(client)) {
    return deleted(
      requireRaw(client)
        .from('payments')
        .delete()
        .eq('client_id', clientId)
        .eq('kind', 'retainer')
        .eq('period_month', period)
        .eq('status', 'paid'),
    );
  }
  const rows = demoState().payments;
  const index = rows.findIndex(
    (r) => r.client_id === clientId && r.kind === 'retainer' && r.period_month === period && r.status === 'paid',
  );
  if (index < 0) throw new DataRefusal('NOT_FOUND', `${period.slice(0, 7)} is not marked paid for this client.`);
  const [gone] = rows.splice(index, 1);
  recordDemoAudit(actor, 'delete', 'payments', gone!.id, gone ?? null, null);
  await settle(undefined);
}

/** Turns a derived current-month retainer into a stored row, with every check `createPayment` makes. */
export function materialiseRetainer(client: TolvaranClient, planned: PlannedRetainer): Promise<PaymentRow> {
  return createPayment(client, {
    client_id: planned.clientId,
    project_id: planned.projectId,
    kind: 'retainer',
    period_month: planned.period,
    amount: planned.amount,
    currency: planned.currency as StudioCurrency,
    due_date: planned.dueDate,
  });
}
