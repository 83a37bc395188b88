// What a click on a retainer month does. A month owed with a stored unpaid
// row pays that row; an unstored month is inserted already paid; a banked
// month with no invoice behind it is removed, one with an invoice reference
// goes back to invoiced so the reference the studio raised is kept.
import type { Period } from '@/lib/data';
import type { PaymentRow } from '@/lib/supabase';

export type RetainerCellAction =
  | { readonly kind: 'insert_paid' }
  | { readonly kind: 'mark_paid'; readonly paymentId: string }
  | { readonly kind: 'remove_paid' }
  | { readonly kind: 'unmark_paid'; readonly paymentId: string };

export function retainerCellAction(
  clientId: string,
  period: Period,
  ledger: readonly PaymentRow[],
  verb: 'mark' | 'unmark',
): RetainerCellAction {
  const rows = ledger.filter((p) => p.client_id === clientId && p.kind === 'retainer' && p.period_month === period);
  if (verb === 'mark') {
    const unpaid = rows.find((p) => p.status === 'planned' || p.status === 'invoiced');
    return unpaid ? { kind: 'mark_paid', paymentId: unpaid.id } : { kind: 'insert_paid' };
  }
  const paid = rows.find((p) => p.status === 'paid');
  if (paid && paid.invoice_ref != null && paid.invoice_ref.trim() !== '') return { kind: 'unmark_paid', paymentId: paid.id };
  return { kind: 'remove_paid' };
}
