// Change orders as the screens show them: labels, order, the catalogue's
// price sentences read as figures, and the prefill a catalogue line gives.
import type { ChangeOrderRow, ChangeOrderStatus, PricingAddOnRow, AddOnPrice } from '@/lib/supabase';

export const CHANGE_ORDER_STATUS_LABEL: Readonly<Record<ChangeOrderStatus, string>> = {
  draft: 'Draft',
  quoted: 'Quoted',
  accepted: 'Accepted',
  declined: 'Declined',
  cancelled: 'Cancelled',
  delivered: 'Delivered',
};

/** Chip classes: quoted is the one that wants chasing. */
export const CHANGE_ORDER_STATUS_CHIP: Readonly<Record<ChangeOrderStatus, string>> = {
  draft: 'bg-sunken text-fg-muted',
  quoted: 'bg-accent-surface text-accent-text',
  accepted: 'bg-accent-cool-surface text-accent-cool-text',
  delivered: 'bg-accent-cool-surface text-accent-cool-text',
  declined: 'bg-sunken text-fg-faint',
  cancelled: 'bg-sunken text-fg-faint',
};

export const OPEN_CHANGE_ORDER_STATUSES: readonly ChangeOrderStatus[] = ['draft', 'quoted', 'accepted'];

export const UNAMENDED_SENTENCE =
  'Accepted with no brief amendment behind it. docs/11 §4: an instruction that is not in a brief version does not exist.';

export const isOpenChangeOrder = (o: Pick<ChangeOrderRow, 'status'>) => OPEN_CHANGE_ORDER_STATUSES.includes(o.status);
export const ordersForClient = <O extends Pick<ChangeOrderRow, 'client_id'>>(orders: readonly O[], clientId: string) =>
  orders.filter((o) => o.client_id === clientId);
export const ordersForProject = <O extends Pick<ChangeOrderRow, 'project_id'>>(orders: readonly O[], projectId: string) =>
  orders.filter((o) => o.project_id === projectId);

const RANK: Readonly<Record<ChangeOrderStatus, number>> = { quoted: 0, draft: 1, accepted: 2, delivered: 3, declined: 4, cancelled: 4 };
export const changeOrderRank = (o: Pick<ChangeOrderRow, 'status'>) => RANK[o.status];

export function orderChangeOrders<O extends Pick<ChangeOrderRow, 'status' | 'created_at'>>(orders: readonly O[]): O[] {
  return [...orders].sort((a, b) => changeOrderRank(a) - changeOrderRank(b) || b.created_at.localeCompare(a.created_at));
}

/** The first of the next month; text that does not parse comes back unchanged. */
export function nextPeriodOf(period: string): string {
  const match = /^(\d{4})-(\d{2})-01$/.exec(period);
  if (!match) return period;
  const year = Number(match[1]);
  const month = Number(match[2]);
  if (month < 1 || month > 12) return period;
  return month === 12 ? `${year + 1}-01-01` : `${year}-${String(month + 1).padStart(2, '0')}-01`;
}

export interface ParsedPrice {
  readonly amount: number | null;
  readonly monthly: boolean;
}

const MONTHLY = /\/\s*mo|per month|monthly/i;
const RANGE = /\d\s*(?:-|–|—|to)\s*\d/;

export function parsePrice(text: string): ParsedPrice {
  const trimmed = text.trim();
  const monthly = MONTHLY.test(trimmed);
  if (/custom/i.test(trimmed)) return { amount: null, monthly };
  if (RANGE.test(trimmed.replace(/,/g, ''))) return { amount: null, monthly };
  const match = /\d[\d,]*(?:\.\d+)?/.exec(trimmed);
  if (!match) return { amount: null, monthly };
  const value = Number(match[0].replace(/,/g, ''));
  return { amount: Number.isFinite(value) ? value : null, monthly };
}

/** A price line reads as monthly when its value says so, or its label does ("Monthly": "₪450"). */
export function parsePriceLine(line: AddOnPrice): ParsedPrice {
  const value = parsePrice(line.value);
  return { amount: value.amount, monthly: value.monthly || MONTHLY.test(line.label) };
}

export interface AddOnPrefill {
  readonly title: string;
  readonly amount: number | null;
  readonly monthlyDelta: number | null;
  readonly description: string;
}

export function addOnPrefill(addOn: Pick<PricingAddOnRow, 'name' | 'note'>, price: AddOnPrice | null): AddOnPrefill {
  const line = price ? parsePriceLine(price) : null;
  const note = addOn.note ? parsePrice(addOn.note) : null;
  const monthlyDelta = line?.monthly ? line.amount : note?.monthly ? note.amount : null;
  const parts = [addOn.name, price ? `${price.label}: ${price.value}` : '', addOn.note ?? ''].filter((p) => p.trim() !== '');
  return {
    title: addOn.name,
    amount: line && !line.monthly ? line.amount : null,
    monthlyDelta,
    description: parts.join(' · '),
  };
}
