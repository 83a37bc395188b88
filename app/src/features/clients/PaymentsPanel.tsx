import { useState } from 'react';
import { Link } from '@tanstack/react-router';
import { Panel } from '@/components/layout';
import { Badge, Button, EmptyState, Table, TruncatedText, type TableColumn } from '@/components/ui';
import { daysOverdue, overdueFlag, paymentLabel } from '@/lib/data';
import { hasMore, LIST_PAGE_SIZE, visiblePage } from '@/lib/paging';
import { houseDate, NO_VALUE } from '@/lib/format';
import { formatMoney } from '@/lib/money';
import type { ClientRow, PaymentRow } from '@/lib/supabase';
import { LEDGER_STATUS_LABEL, STATUS_TONE } from './moneyLabels';

const dateOf = (p: PaymentRow) => p.due_date ?? p.created_at.slice(0, 10);

/** Late rows first, then the rest still owed, then the settled; most late and latest dated first within each. */
export function chaseOrder(payments: readonly PaymentRow[], now: Date = new Date()): PaymentRow[] {
  const group = (p: PaymentRow) => ((daysOverdue(p, now) ?? 0) > 0 ? 0 : p.status === 'planned' || p.status === 'invoiced' ? 1 : 2);
  return [...payments].sort(
    (a, b) =>
      group(a) - group(b) ||
      (daysOverdue(b, now) ?? 0) - (daysOverdue(a, now) ?? 0) ||
      dateOf(b).localeCompare(dateOf(a)),
  );
}

export interface PaymentsPanelProps {
  payments: readonly PaymentRow[];
  clients: readonly ClientRow[];
  now: Date;
  onOpenPayment?: (payment: PaymentRow) => void;
}

export function PaymentsPanel({ payments, clients, now, onOpenPayment }: PaymentsPanelProps) {
  const [shown, setShown] = useState(LIST_PAGE_SIZE);
  const ordered = chaseOrder(payments, now);
  const names = new Map(clients.map((c) => [c.id, c.business_name]));
  const columns: TableColumn<PaymentRow>[] = [
    {
      key: 'client',
      header: 'Client',
      cell: (p) => (
        <Link to="/clients/$clientId" params={{ clientId: p.client_id }} className="hover:underline">
          {names.get(p.client_id) ?? 'Unknown client'}
        </Link>
      ),
    },
    { key: 'what', header: 'What', cell: (p) => <TruncatedText className="max-w-80" text={paymentLabel(p)} /> },
    {
      key: 'due',
      header: 'Due',
      cell: (p) => {
        const days = daysOverdue(p, now) ?? 0;
        return (
          <span>
            {p.due_date ? houseDate(p.due_date) : NO_VALUE}
            {days > 0 && <span className={overdueFlag(p, now) !== 'none' ? 'ms-2 text-warn-text' : 'ms-2'}>+{days}d</span>}
          </span>
        );
      },
    },
    { key: 'amount', header: 'Amount', align: 'end', mono: true, cell: (p) => formatMoney(p.amount, p.currency) },
    {
      key: 'status',
      header: 'Status',
      cell: (p) => (
        <button type="button" className="cursor-pointer" onClick={() => onOpenPayment?.(p)} aria-label={`${LEDGER_STATUS_LABEL[p.status]}: ${paymentLabel(p)}`}>
          <Badge tone={STATUS_TONE[p.status]}>{LEDGER_STATUS_LABEL[p.status]}</Badge>
        </button>
      ),
    },
  ];
  return (
    <Panel id="clients-payments" title="Payments" meta={`${payments.length} on the ledger`}>
      <Table
        caption="Payments"
        columns={columns}
        rows={visiblePage(ordered, shown)}
        rowKey={(p) => p.id}
        empty={
          <EmptyState
            size="sm"
            title="Nothing on the ledger yet"
            description="Signing a client agreement opens the instalments its payment schedule names; a marked retainer month and an accepted change order land here too. Open a client to add a row by hand."
          />
        }
      />
      {hasMore(ordered.length, shown) && (
        <Button size="sm" variant="ghost" onClick={() => setShown((n) => n + LIST_PAGE_SIZE)}>
          Show more · {ordered.length - shown} left
        </Button>
      )}
    </Panel>
  );
}
