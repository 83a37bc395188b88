// Change orders: work agreed after the agreement was signed. The one rule
// this module exists to get right is which door an acceptance may take; the
// backend's `change_orders_guard()` decides, and this predicts it branch for branch.
import { demoState } from '@/lib/demo/state';
import {
  CHANGE_ORDER_STATUSES,
  type ChangeOrderRow,
  type ChangeOrderStatus,
  type PaymentFilter,
  type StudioCurrency,
  type TolvaranClient,
} from '@/lib/supabase';
import { recordDemoAudit } from './audit';
import { toIls, type RateMap } from './costs';
import { DataRefusal } from './errors';

import {
  deleted,
  isBlank,
  isDemo,
  newUuid,
  nowIso,
  removeById,
  requireInVocabulary,
  requireRaw,
  requireStudioActor,
  row,
  settle,
} from './internal';
import { checkStudioCurrency } from './payments';
import { CHANGE_ORDER_SIGNATURE_THRESHOLD_ILS, DEFAULT_CURRENCY } from './studioPolicy';
import { insertDemoStudioRow, updateStudioRow } from './studioRows';
import { CHANGE_ORDER_CONTRACT_PREFIX, requireTextLimits, textLimit } from './textLimits';

export interface ChangeOrderInput {
  readonly client_id: string;
  readonly project_id?: string | null;
  readonly title: string;
  readonly description: string;
  readonly pricing_add_on_id?: string | null;
  readonly quoted_amount: number;
  readonly currency?: StudioCurrency;
  readonly monthly_delta?: number | null;
}

/** The three figures the signature rule reads, on a row or a half-typed form. */
export interface QuotedChange {
  readonly quoted_amount: number;
  readonly currency: string;
  readonly monthly_delta: number | null;
}

export interface SignatureVerdict {
  readonly required: boolean;
  readonly reason: 'retainer' | 'threshold' | 'unconvertible' | null;
  readonly ils: number | null;
}

export function listChangeOrders(client: TolvaranClient, filter: PaymentFilter = {}): Promise<readonly ChangeOrderRow[]> {
  return client.db.listChangeOrders(filter);
}

/** The guard's branches in its order; a size that cannot be known counts as above the threshold. */
export function requiresSignature(order: QuotedChange, rates: RateMap): SignatureVerdict {
  const rate = rates[order.currency];
  const ils = rate !== undefined && rate > 0 ? toIls(order.quoted_amount, order.currency, rates) : null;
  if (order.monthly_delta != null && order.monthly_delta !== 0) return { required: true, reason: 'retainer', ils };
  if (ils === null) return { required: true, reason: 'unconvertible', ils: null };
  if (ils >= CHANGE_ORDER_SIGNATURE_THRESHOLD_ILS) return { required: true, reason: 'threshold', ils };
  return { required: false, reason: null, ils };
}

export function signatureReasonSentence(verdict: SignatureVerdict): string | null {
  switch (verdict.reason) {
    case 'retainer':
      return 'This changes the monthly retainer, so it is signed rather than recorded.';
    case 'threshold':
      return `This is at or above the ${CHANGE_ORDER_SIGNATURE_THRESHOLD_ILS} ₪ threshold, so it is signed rather than recorded.`;
    case 'unconvertible':
      return 'The studio has no exchange rate for this currency, so its size cannot be checked against the threshold — set a rate on Costs, or send it for signature.';
    default:
      return null;
  }
}

// ---- Validation ------------------------------------------------------------------

function checkQuotedAmount(amount: unknown): void {
  if (typeof amount !== 'number' || !Number.isFinite(amount) || amount < 0) {
    throw new DataRefusal('AMOUNT_NEGATIVE', 'A quoted amount cannot be negative — the column carries a `>= 0` CHECK.');
  }
}

export function checkChangeOrderStatus(status: string): void {
  requireInVocabulary(
    status,
    CHANGE_ORDER_STATUSES,
    'CHANGE_ORDER_STATUS_SHAPE',
    `“${status}” is not a change-order status.`,
  );
}

// ---- Composed texts ----------------------------------------------------------------
// Each fits its column by construction: the part the person types is held to
// what the fixed part leaves.

/** The title of the contract that carries an order to the signing rail. */
export function changeOrderContractTitle(title: string): string {
  return `${CHANGE_ORDER_CONTRACT_PREFIX}${title.trim()}`;
}

function screenshotSuffix(attachment: string | null): string {
  return attachment === null ? '' : ` (Screenshot: ${attachment})`;
}

/** The acceptance note as stored: what was said, and the attached screenshot's name. */
export function acceptanceNoteText(note: string, attachment: string | null): string {
  return `${note.trim()}${screenshotSuffix(attachment)}`;
}

/** How much of the acceptance note the person may type once the screenshot's name is added. */
export function acceptanceNoteLimit(attachment: string | null): number {
  return Math.max(0, textLimit('change_orders', 'accepted_note') - screenshotSuffix(attachment).length);
}

// ---- Writes ----------------------------------------------------------------------

export async function createChangeOrder(client: TolvaranClient, input: ChangeOrderInput): Promise<ChangeOrderRow> {
  const actor = await requireStudioActor(client, 'change_orders_insert', 'raise a change order');
  // A build without a linked client row still shows its orders; it cannot raise one that belongs to nobody.
  if (isBlank(input.client_id)) {
    throw new DataRefusal('FIELD_BLANK', 'A change order belongs to a client, and this one names none.', 'Link the build to its client row first.');
  }
  requireTextLimits('change_orders', input);
  if (isBlank(input.title)) throw new DataRefusal('FIELD_BLANK', 'A change-order title cannot be blank.');
  if (isBlank(input.description)) throw new DataRefusal('FIELD_BLANK', 'A change-order description cannot be blank.');
  checkQuotedAmount(input.quoted_amount);
  const currency = input.currency ?? DEFAULT_CURRENCY;
  checkStudioCurrency(currency);
  const fields = {
    client_id: input.client_id,
    project_id: input.project_id ?? null,
    title: input.title.trim(),
    description: input.description.trim(),
    pricing_add_on_id: input.pricing_add_on_id ?? null,
    quoted_amount: input.quoted_amount,
    currency: currency as StudioCurrency,
    monthly_delta: input.monthly_delta ?? null,
    status: 'draft' as ChangeOrderStatus,
    agreement_id: null,
    brief_amendment_id: null,
    accepted_at: null,
    accepted_note: null,
    accepted_by: null,
    created_by: actor.userId,
  };
  if (!isDemo(client)) return row<ChangeOrderRow>(requireRaw(client).from('change_orders').insert(fields).select().single());
  const at = nowIso();
  const order: ChangeOrderRow = { ...fields, id: newUuid(), created_at: at, updated_at: at };
  return insertDemoStudioRow(actor, 'change_orders', demoState().changeOrders, order);
}

async function patchOrder(
  client: TolvaranClient,
  orderId: string,
  what: string,
  patch: Partial<ChangeOrderRow>,
): Promise<ChangeOrderRow> {
  const actor = await requireStudioActor(client, 'change_orders_update', what);
  if (patch.status !== undefined) checkChangeOrderStatus(patch.status);
  return updateStudioRow(client, actor, 'change_orders', () => demoState().changeOrders, orderId, patch, 'change order');
}

export interface QuoteFigures {
  readonly quoted_amount?: number;
  readonly currency?: StudioCurrency;
  readonly monthly_delta?: number | null;
}

/** The given figures are checked before the role. */
export async function quoteChangeOrder(
  client: TolvaranClient,
  orderId: string,
  quote: QuoteFigures = {},
): Promise<ChangeOrderRow> {
  if (quote.quoted_amount !== undefined) checkQuotedAmount(quote.quoted_amount);
  if (quote.currency !== undefined) checkStudioCurrency(quote.currency);
  const patch: Partial<ChangeOrderRow> = { status: 'quoted' };
  if (quote.quoted_amount !== undefined) Object.assign(patch, { quoted_amount: quote.quoted_amount });
  if (quote.currency !== undefined) Object.assign(patch, { currency: quote.currency });
  if (quote.monthly_delta !== undefined) Object.assign(patch, { monthly_delta: quote.monthly_delta });
  return patchOrder(client, orderId, 'quote a change order', patch);
}

/** The recorded door: a small order accepted on a note that says who, where and when. */
export async function recordAcceptance(
  client: TolvaranClient,
  order: ChangeOrderRow,
  note: string,
  rates: RateMap,
  at: Date = new Date(),
): Promise<ChangeOrderRow> {
  if (isBlank(note)) {
    throw new DataRefusal(
      'CHANGE_ORDER_ACCEPTANCE_REQUIRED',
      'A recorded acceptance carries its reason — who accepted it, where, and when.',
      'It is the only thing a reader will have a year from now.',
    );
  }
  requireTextLimits('change_orders', { accepted_note: note });
  const verdict = requiresSignature(order, rates);
  if (verdict.required && order.agreement_id == null) {
    throw new DataRefusal(
      'CHANGE_ORDER_SIGNATURE_REQUIRED',
      signatureReasonSentence(verdict) ?? 'This change order goes through the signing rail rather than a recorded note.',
      'Draft an agreement for it and attach it with `attachAgreement()`.',
    );
  }
  const actor = await requireStudioActor(client, 'change_orders_update', 'accept a change order');
  return patchOrder(client, order.id, 'accept a change order', {
    status: 'accepted',
    accepted_note: note.trim(),
    accepted_at: at.toISOString(),
    accepted_by: actor.userId,
  });
}

export function attachAgreement(client: TolvaranClient, orderId: string, agreementId: string): Promise<ChangeOrderRow> {
  return patchOrder(client, orderId, 'attach an agreement to a change order', { agreement_id: agreementId });
}

/** The signed door: no note and no threshold test. */
export function acceptBySignature(
  client: TolvaranClient,
  orderId: string,
  agreementId: string,
  at: Date = new Date(),
): Promise<ChangeOrderRow> {
  return patchOrder(client, orderId, 'accept a change order', {
    status: 'accepted',
    agreement_id: agreementId,
    accepted_at: at.toISOString(),
  });
}

export function declineChangeOrder(client: TolvaranClient, orderId: string): Promise<ChangeOrderRow> {
  return patchOrder(client, orderId, 'decline a change order', { status: 'declined' });
}

export function cancelChangeOrder(client: TolvaranClient, orderId: string): Promise<ChangeOrderRow> {
  return patchOrder(client, orderId, 'cancel a change order', { status: 'cancelled' });
}

export function markDelivered(client: TolvaranClient, orderId: string): Promise<ChangeOrderRow> {
  return patchOrder(client, orderId, 'mark a change order delivered', { status: 'delivered' });
}

export function attachBriefAmendment(client: TolvaranClient, orderId: string, amendmentId: string): Promise<ChangeOrderRow> {
  return patchOrder(client, orderId, 'link a brief amendment to a change order', { brief_amendment_id: amendmentId });
}

/** Ledger rows naming the order keep their money and lose the link. */
export async function deleteChangeOrder(client: TolvaranClient, orderId: string): Promise<void> {
  const actor = await requireStudioActor(client, 'change_orders_delete', 'delete a change order');
  if (!isDemo(client)) return deleted(requireRaw(client).from('change_orders').delete().eq('id', orderId));
  const s = demoState();
  const gone = removeById(s.changeOrders, orderId, 'change order');
  s.payments = s.payments.map((p) => (p.change_order_id === orderId ? { ...p, change_order_id: null } : p));
  recordDemoAudit(actor, 'delete', 'change_orders', orderId, gone, null);
  await settle(undefined);
}

// ---- Pure ----------------------------------------------------------------------------

const isAcceptedOrDelivered = (o: Pick<ChangeOrderRow, 'status'>) => o.status === 'accepted' || o.status === 'delivered';

export function unamendedOrders<Order extends Pick<ChangeOrderRow, 'status' | 'brief_amendment_id'>>(
  orders: readonly Order[],
): Order[] {
  return orders.filter((o) => isAcceptedOrDelivered(o) && o.brief_amendment_id == null);
}

export function acceptedRetainerDelta(orders: readonly Pick<ChangeOrderRow, 'status' | 'monthly_delta'>[]): number {
  return orders.filter(isAcceptedOrDelivered).reduce((sum, o) => sum + (o.monthly_delta ?? 0), 0);
}

export { ordersAwaitingInvoice } from './invoicing';
