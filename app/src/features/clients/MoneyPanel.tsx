import { Fragment, useEffect, useState, type ReactNode } from 'react';
import { Panel } from '@/components/layout';
import { Badge, Button, Dialog, EmptyState, FieldRow, Table, TextInput, Tooltip, TruncatedText, type TableColumn } from '@/components/ui';
import { OwnerOnly } from '@/components/roles/OwnerOnly';
import { daysOverdue, ledgerOrder, overdueFlag, paymentLabel, textLimit } from '@/lib/data';
import { houseDate, NO_VALUE } from '@/lib/format';
import { formatMoney } from '@/lib/money';
import type { PaymentRow } from '@/lib/supabase';
import { FLAG_LABEL, FLAG_SENTENCE, MONEY_STATUS_LABEL, spaced, STATUS_TONE } from './moneyLabels';
import {
  DATE_ROOM,
  LONGEST_WHOLE_REF,
  VERBS_ROOM,
  amountRoom,
  badgeRoom,
  headerRoom,
  labelPieces,
  longest,
  monoRoom,
  widest,
  wordsRoom,
  wrapsWhole,
} from './moneyWidths';

export interface MoneyPanelProps {
  payments: readonly PaymentRow[];
  title?: string;
  id?: string;
  now: Date;
  busyPaymentId?: string | null;
  onMarkInvoiced?: (payment: PaymentRow, invoiceRef: string) => void;
  onMarkPaid?: (payment: PaymentRow) => void;
  onUnmarkPaid?: (payment: PaymentRow) => void;
  onWriteOff?: (payment: PaymentRow) => void;
  mayWriteOff?: boolean;
  footnote?: ReactNode;
  actions?: ReactNode;
  emptyDescription?: string;
}

const LABEL_LIMIT = textLimit('payments', 'description');

function LedgerLabel({ text, className }: { text: string; className: string }) {
  return wrapsWhole(text, LABEL_LIMIT) ? (
    <span className={className}>
      {labelPieces(text).map((piece, i) => (
        <Fragment key={i}>
          {i > 0 && <wbr />}
          {piece}
        </Fragment>
      ))}
    </span>
  ) : (
    <TruncatedText className={className} text={text} />
  );
}

function InvoiceDialog({ payment, onClose, onSubmit }: { payment: PaymentRow | null; onClose: () => void; onSubmit: (ref: string) => void }) {
  const [text, setText] = useState('');
  useEffect(() => setText(''), [payment]);
  const ready = text.trim() !== '';
  const submit = () => {
    if (!ready) return;
    onSubmit(text.trim());
  };
  return (
    <Dialog
      open={payment !== null}
      onClose={onClose}
      size="sm"
      title="Mark invoiced"
      description={
        payment
          ? `${paymentLabel(payment)} — ${formatMoney(payment.amount, payment.currency)}. Type the invoice number exactly as the studio's bank issued it. It is how this row is found again.`
          : undefined
      }
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" disabled={!ready} onClick={submit}>
            Mark invoiced
          </Button>
        </>
      }
    >
      <form
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <FieldRow id="invoice-ref" label="Invoice number">
          <TextInput
            placeholder="INV-1042"
            value={text}
            maxLength={textLimit('payments', 'invoice_ref')}
            onChange={(e) => setText(e.target.value)}
            data-autofocus=""
          />
        </FieldRow>
      </form>
    </Dialog>
  );
}

export function MoneyPanel({
  payments,
  title = 'Money',
  id = 'client-money',
  now,
  busyPaymentId = null,
  onMarkInvoiced,
  onMarkPaid,
  onUnmarkPaid,
  onWriteOff,
  mayWriteOff = false,
  footnote,
  actions,
  emptyDescription,
}: MoneyPanelProps) {
  const [invoicing, setInvoicing] = useState<PaymentRow | null>(null);
  const rows = ledgerOrder(payments);
  // Every column but the label's gets the room of its header and its widest
  // entry; the label keeps at least the room of its longest word.
  const flags = rows.flatMap((p) => {
    const f = overdueFlag(p, now);
    return f === 'none' ? [] : [FLAG_LABEL[f]];
  });
  const widestFlag = longest(flags);
  const widestRef = longest(rows.flatMap((p) => (p.invoice_ref && p.invoice_ref.length <= LONGEST_WHOLE_REF ? [p.invoice_ref] : [])));
  const room = {
    due: widest(headerRoom('Due · flags'), DATE_ROOM, ...(widestFlag ? [badgeRoom(widestFlag)] : [])),
    ref: widest(headerRoom('Invoice ref'), ...(widestRef ? [monoRoom(widestRef)] : [])),
    amount: widest(headerRoom('Amount'), amountRoom(longest(rows.map((p) => formatMoney(p.amount, p.currency))) ?? '')),
    status: widest(headerRoom('Status'), badgeRoom(longest(rows.map((p) => MONEY_STATUS_LABEL[p.status])) ?? '')),
    what: wordsRoom(rows.flatMap((p) => [paymentLabel(p), spaced(p.kind)]).filter((text) => wrapsWhole(text, LABEL_LIMIT))),
  };
  const columns: TableColumn<PaymentRow>[] = [
    {
      key: 'what',
      header: 'What',
      minWidth: room.what,
      cell: (p) => (
        <span className="flex min-w-0 flex-col break-words">
          <LedgerLabel className="text-fg" text={paymentLabel(p)} />
          <span className="text-xs text-fg-muted">{spaced(p.kind)}</span>
        </span>
      ),
    },
    {
      key: 'due',
      header: 'Due · flags',
      width: room.due,
      cell: (p) => {
        const days = daysOverdue(p, now) ?? 0;
        const flag = overdueFlag(p, now);
        return (
          <span className="flex flex-wrap items-center gap-2">
            <span className="whitespace-nowrap">{p.due_date ? houseDate(p.due_date) : NO_VALUE}</span>
            {flag !== 'none' ? (
              <Tooltip content={FLAG_SENTENCE[flag]}>
                <span tabIndex={0} title={FLAG_SENTENCE[flag]}>
                  <Badge tone={flag === 'termination' ? 'danger' : 'warn'}>{FLAG_LABEL[flag]}</Badge>
                </span>
              </Tooltip>
            ) : (
              days > 0 && <span className="text-xs text-warn-text">{days}d late</span>
            )}
          </span>
        );
      },
    },
    {
      key: 'ref',
      header: 'Invoice ref',
      mono: true,
      width: room.ref,
      cell: (p) => (p.invoice_ref ? <TruncatedText text={p.invoice_ref} /> : NO_VALUE),
    },
    {
      key: 'amount',
      header: 'Amount',
      align: 'end',
      mono: true,
      width: room.amount,
      cell: (p) => <span className="whitespace-nowrap">{formatMoney(p.amount, p.currency)}</span>,
    },
    {
      key: 'status',
      header: 'Status',
      width: room.status,
      cell: (p) => <Badge tone={STATUS_TONE[p.status]}>{MONEY_STATUS_LABEL[p.status]}</Badge>,
    },
    {
      key: 'verbs',
      header: '',
      align: 'end',
      width: VERBS_ROOM,
      cell: (p) => {
        const busy = busyPaymentId === p.id;
        const open = p.status === 'planned' || p.status === 'invoiced';
        return (
          <span className="flex flex-wrap justify-end gap-2">
            {p.status === 'planned' && onMarkInvoiced && (
              <Button size="sm" variant="secondary" disabled={busy} onClick={() => setInvoicing(p)}>
                Mark invoiced…
              </Button>
            )}
            {p.status === 'invoiced' && onMarkPaid && (
              <Button size="sm" variant="secondary" disabled={busy} onClick={() => onMarkPaid(p)}>
                Mark paid
              </Button>
            )}
            {p.status === 'paid' && onUnmarkPaid && (
              <Button size="sm" variant="ghost" disabled={busy} onClick={() => onUnmarkPaid(p)}>
                Unmark
              </Button>
            )}
            {open && onWriteOff && (
              <OwnerOnly allowed={mayWriteOff} what="Writing off a payment">
                <Button size="sm" variant="ghost" disabled={busy || !mayWriteOff} onClick={() => onWriteOff(p)}>
                  Write off
                </Button>
              </OwnerOnly>
            )}
          </span>
        );
      },
    },
  ];
  return (
    <Panel
      id={id}
      title={title}
      meta={`${rows.length} ${rows.length === 1 ? 'row' : 'rows'}`}
      actions={actions}
      footer={footnote}
      // The table runs to the card's edges, its cells' own padding the inset, so the label has that room too.
      padding={rows.length > 0 ? 'none' : 'md'}
    >
      <Table
        caption={title}
        layout="fixed"
        columns={columns}
        rows={rows}
        rowKey={(p) => p.id}
        empty={
          <EmptyState
            size="sm"
            title="Nothing on the ledger yet"
            description={
              emptyDescription ?? 'Signing a client agreement opens the instalments its payment schedule names. Until then there is nothing owed.'
            }
          />
        }
      />
      <InvoiceDialog
        payment={invoicing}
        onClose={() => setInvoicing(null)}
        onSubmit={(ref) => {
          const payment = invoicing;
          setInvoicing(null);
          if (payment) onMarkInvoiced?.(payment, ref);
        }}
      />
    </Panel>
  );
}
