// The hub's money strip for the two roles that hold the books. The studio
// keeps its figures in shekels; a row in another currency is converted
// through the studio's rates, and one without a rate is left out and
// counted, never added as 0 nor added unconverted.
import {
  currentPeriod,
  DEFAULT_CURRENCY,
  periodOf,
  retainerApplies,
  toIls,
  type RateMap,
  type RetainerBearing,
} from '@/lib/data';
import type { ChangeOrderRow, PaymentRow, StudioCurrency } from '@/lib/supabase';

export interface HomeMoney {
  readonly collectedThisMonth: number;
  readonly outstanding: number;
  readonly mrr: number;
  readonly mrrFromChangeOrders: number;
  readonly currency: StudioCurrency;
  /** Per tile, the amounts left out for want of a rate. */
  readonly leftOut: { readonly collected: number; readonly outstanding: number; readonly mrr: number };
}

export interface HomeMoneyInput {
  readonly payments: readonly Pick<PaymentRow, 'amount' | 'currency' | 'status' | 'paid_at'>[];
  readonly clients: readonly (RetainerBearing & { readonly currency: string })[];
  readonly orders: readonly Pick<ChangeOrderRow, 'status' | 'monthly_delta' | 'currency'>[];
  readonly rates: RateMap;
  readonly now: Date;
}

interface Converted {
  total: number;
  leftOut: number;
}

/** Sums each item's amount in shekels; an item whose amount is null is not part of the figure. */
function inShekels<T>(items: readonly T[], amountOf: (item: T) => number | null, currencyOf: (item: T) => string, rates: RateMap): Converted {
  const out = { total: 0, leftOut: 0 };
  for (const item of items) {
    const amount = amountOf(item);
    if (amount === null) continue;
    const ils = toIls(amount, currencyOf(item), rates);
    if (ils === null) out.leftOut += 1;
    else out.total += ils;
  }
  return out;
}

function paidThisMonth(paidAt: string | null, period: string): boolean {
  if (paidAt == null) return false;
  const at = new Date(paidAt);
  return !Number.isNaN(at.getTime()) && periodOf(at) === period;
}

export function homeMoney({ payments, clients, orders, rates, now }: HomeMoneyInput): HomeMoney {
  const period = currentPeriod(now);
  const byRow = (p: HomeMoneyInput['payments'][number]) => p.currency;
  const collected = inShekels(payments, (p) => (paidThisMonth(p.paid_at, period) ? p.amount : null), byRow, rates);
  const outstanding = inShekels(payments, (p) => (p.status === 'planned' || p.status === 'invoiced' ? p.amount : null), byRow, rates);
  const retainers = inShekels(clients, (c) => (retainerApplies(c) ? c.monthly_retainer : null), (c) => c.currency, rates);
  // An accepted change order moves recurring revenue before anyone edits the client row.
  const fromOrders = inShekels(orders, (o) => (o.status === 'accepted' || o.status === 'delivered' ? o.monthly_delta : null), (o) => o.currency, rates);
  return {
    collectedThisMonth: collected.total,
    outstanding: outstanding.total,
    mrr: retainers.total + fromOrders.total,
    mrrFromChangeOrders: fromOrders.total,
    currency: DEFAULT_CURRENCY,
    leftOut: { collected: collected.leftOut, outstanding: outstanding.leftOut, mrr: retainers.leftOut + fromOrders.leftOut },
  };
}

/** The tile's hint, with how many amounts it leaves out for want of a rate. */
export function withLeftOut(hint: string, leftOut: number): string {
  if (leftOut === 0) return hint;
  return `${hint} · ${leftOut} ${leftOut === 1 ? 'amount' : 'amounts'} without a rate left out`;
}
