import { Link } from '@tanstack/react-router';
import { Panel } from '@/components/layout';
import { Badge, EmptyState, Table, Tooltip, TruncatedText, type TableColumn } from '@/components/ui';
import type { OverdueRow, ToInvoiceRow } from '@/lib/data';
import { houseDate, NO_VALUE } from '@/lib/format';
import { formatMoney } from '@/lib/money';
import type { ClientRow } from '@/lib/supabase';
import { FLAG_LABEL, FLAG_SENTENCE, spaced } from './moneyLabels';

export interface BillingPanelProps {
  toInvoice: readonly ToInvoiceRow[];
  overdue: readonly OverdueRow[];
  clients: readonly ClientRow[];
  id?: string;
  now: Date;
}

export function BillingPanel({ toInvoice, overdue, clients, id = 'clients-billing', now }: BillingPanelProps) {
  const names = new Map(clients.map((c) => [c.id, c.business_name]));
  const clientCell = (clientId: string) => (
    <Link to="/clients/$clientId" params={{ clientId }} className="hover:underline">
      {names.get(clientId) ?? 'Client'}
    </Link>
  );
  const invoiceColumns: TableColumn<ToInvoiceRow>[] = [
    { key: 'client', header: 'Client', cell: (r) => clientCell(r.clientId) },
    {
      key: 'what',
      header: 'What',
      cell: (r) => (
        <span className="flex flex-col">
          <TruncatedText className="max-w-80 text-fg" text={r.label} />
          <span className="text-xs text-fg-muted">{r.reason}</span>
        </span>
      ),
    },
    { key: 'kind', header: 'Kind', cell: (r) => spaced(r.kind) },
    { key: 'due', header: 'Due', cell: (r) => (r.dueDate ? houseDate(r.dueDate) : NO_VALUE) },
    { key: 'amount', header: 'Amount', align: 'end', mono: true, cell: (r) => formatMoney(r.amount, r.currency) },
  ];
  const overdueColumns: TableColumn<OverdueRow>[] = [
    { key: 'client', header: 'Client', cell: (r) => clientCell(r.clientId) },
    {
      key: 'what',
      header: 'What',
      cell: (r) => (
        <span className="flex flex-col">
          <TruncatedText className="max-w-80 text-fg" text={r.payment.description?.trim() || spaced(r.payment.kind)} />
          <TruncatedText className="max-w-80 text-xs text-fg-muted" text={r.payment.invoice_ref ?? 'not invoiced'} />
        </span>
      ),
    },
    { key: 'late', header: 'Late', mono: true, cell: (r) => `${r.days}d` },
    {
      key: 'flags',
      header: 'Flags',
      cell: (r) =>
        r.flag === 'none' ? (
          NO_VALUE
        ) : (
          <Tooltip content={FLAG_SENTENCE[r.flag]}>
            <span tabIndex={0} title={FLAG_SENTENCE[r.flag]}>
              <Badge tone={r.flag === 'termination' ? 'danger' : 'warn'}>{FLAG_LABEL[r.flag]}</Badge>
            </span>
          </Tooltip>
        ),
    },
    { key: 'amount', header: 'Amount', align: 'end', mono: true, cell: (r) => formatMoney(r.payment.amount, r.payment.currency) },
  ];
  return (
    <div id={id} className="flex flex-col gap-6">
      <Panel
        title="To invoice"
        tone="signature"
        meta={toInvoice.length}
        footer="The app tracks invoices; it does not issue them. Raise the invoice in the studio's bank, then mark the row invoiced on that client with the number the bank gave it."
      >
        <Table
          caption="To invoice"
          columns={invoiceColumns}
          rows={toInvoice}
          rowKey={(r) => r.key}
          empty={
            <EmptyState
              size="sm"
              title="Nothing waiting to be invoiced"
              description="Every accepted change order, every triggered instalment and this month's retainers have been raised."
            />
          }
        />
      </Panel>
      <Panel title="Overdue" tone="warm" meta={overdue.length}>
        <Table
          caption="Overdue"
          columns={overdueColumns}
          rows={overdue}
          rowKey={(r) => r.key}
          empty={
            <EmptyState
              size="sm"
              title="Nothing is late"
              description={`Measured against each row's due date in the studio's own calendar, as of ${houseDate(now.toISOString())}.`}
            />
          }
        />
      </Panel>
    </div>
  );
}
