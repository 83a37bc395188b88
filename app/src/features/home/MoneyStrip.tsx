import { StatRow, StatTile } from '@/components/layout/StatTile';
import { NO_VALUE } from '@/lib/format';
import { formatMoney } from '@/lib/money';
import { withLeftOut, type HomeMoney } from './money';

export type MoneyStripProps = HomeMoney & { pending?: boolean };

/** The books in three tiles; while the reads are in flight every figure is a dash, never 0. */
export function MoneyStrip({ collectedThisMonth, outstanding, mrr, mrrFromChangeOrders, currency, leftOut, pending = false }: MoneyStripProps) {
  const figure = (amount: number) => (pending ? NO_VALUE : formatMoney(amount, currency));
  const mrrHint =
    !pending && mrrFromChangeOrders > 0
      ? `Includes ${formatMoney(mrrFromChangeOrders, currency)} from accepted change orders`
      : 'Contracted monthly, across launched clients';
  const hint = (text: string, count: number) => (pending ? text : withLeftOut(text, count));
  return (
    <StatRow>
      <StatTile
        label="Collected this month"
        value={figure(collectedThisMonth)}
        hint={hint('Banked since the 1st, every kind', leftOut.collected)}
        emphasis
      />
      <StatTile
        label="Outstanding"
        value={figure(outstanding)}
        hint={hint('Invoiced or planned, not yet banked', leftOut.outstanding)}
        tone={!pending && outstanding > 0 ? 'warn' : 'neutral'}
      />
      <StatTile label="MRR" value={figure(mrr)} hint={hint(mrrHint, leftOut.mrr)} />
    </StatRow>
  );
}
