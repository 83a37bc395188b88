import { useState, type ReactNode } from 'react';
import { displayStoredVersion } from '@/lib/brief/version';
import { hashHref } from '@/features/pipeline/model';
import { Panel } from '@/components/layout';
import { Button, DisabledReason, EmptyState, Select, Table, Tooltip, type TableColumn } from '@/components/ui';
import { signatureReasonSentence, type SignatureVerdict } from '@/lib/data';
import { houseDate } from '@/lib/format';
import { formatMoney } from '@/lib/money';
import type { BriefAmendmentRow, ChangeOrderRow } from '@/lib/supabase';
import { CHANGE_ORDER_STATUS_CHIP, CHANGE_ORDER_STATUS_LABEL, UNAMENDED_SENTENCE, orderChangeOrders } from './model';

export interface ChangeOrderView {
  readonly order: ChangeOrderRow;
  readonly signature: SignatureVerdict;
  readonly agreementStatus: string | null;
  readonly amendments: readonly BriefAmendmentRow[];
  readonly invoiced: boolean;
}

type Verb = (order: ChangeOrderRow) => void;

export interface ChangeOrdersPanelProps {
  rows: readonly ChangeOrderView[];
  id?: string;
  title?: string;
  busyOrderId?: string | null;
  emptyDescription?: string;
  onCreate?: () => void;
  onQuote?: Verb;
  onSendForSignature?: Verb;
  onRecordAcceptance?: Verb;
  onAcceptBySignature?: Verb;
  onDecline?: Verb;
  onCancel?: Verb;
  onMarkDelivered?: Verb;
  onAttachAmendment?: (order: ChangeOrderRow, amendmentId: string) => void;
}

function AmendmentLink({ view, onAttach }: { view: ChangeOrderView; onAttach: (id: string) => void }) {
  const [chosen, setChosen] = useState('');
  const { order, amendments } = view;
  if (amendments.length === 0) {
    if (!order.project_id) return <span className="text-xs text-fg-muted">No build to amend.</span>;
    return (
      <a href={hashHref(`/projects/${order.project_id}/brief`)} className="text-xs hover:underline">
        Amend the brief →
      </a>
    );
  }
  return (
    <span className="flex items-center gap-2">
      <Select
        size="sm"
        aria-label="Brief amendment"
        value={chosen}
        onChange={(e) => setChosen(e.target.value)}
        placeholder="Link an amendment…"
        options={amendments.map((a) => ({ value: a.id, label: `${displayStoredVersion(a.to_version)} — ${a.reason}` }))}
      />
      <Button size="sm" variant="ghost" disabled={chosen === ''} onClick={() => onAttach(chosen)}>
        Link
      </Button>
    </span>
  );
}

export function ChangeOrdersPanel(props: ChangeOrdersPanelProps) {
  const { rows, id = 'client-change-orders', title = 'Change orders', busyOrderId = null } = props;
  const ordered = orderChangeOrders(rows.map((r) => ({ ...r.order, view: r }))).map((o) => o.view);
  const create = props.onCreate && (
    <Button size="sm" variant="secondary" onClick={props.onCreate}>
      New change order
    </Button>
  );
  const columns: TableColumn<ChangeOrderView>[] = [
    {
      key: 'what',
      header: 'What',
      cell: (view) => {
        const o = view.order;
        const unamended = (o.status === 'accepted' || o.status === 'delivered') && o.brief_amendment_id == null;
        return (
          <span className="flex flex-col gap-1">
            <span className="font-medium text-fg">{o.title}</span>
            <span className="line-clamp-2 text-xs text-fg-muted">{o.description}</span>
            {o.accepted_note && <span className="text-xs text-fg">{o.accepted_note}</span>}
            {unamended && (
              <span className="flex flex-wrap items-center gap-2">
                <Tooltip content={UNAMENDED_SENTENCE}>
                  <span tabIndex={0} title={UNAMENDED_SENTENCE} className="rounded bg-warn-surface px-1.5 text-xs text-warn-text">
                    Unamended
                  </span>
                </Tooltip>
                {props.onAttachAmendment && <AmendmentLink view={view} onAttach={(a) => props.onAttachAmendment?.(o, a)} />}
              </span>
            )}
          </span>
        );
      },
    },
    {
      key: 'quoted',
      header: 'Quoted',
      align: 'end',
      mono: true,
      // A figure reads as one value, its sign and unit with it: never over two lines.
      cell: ({ order: o }) => (
        <span className="flex flex-col items-end whitespace-nowrap">
          <span>{formatMoney(o.quoted_amount, o.currency)}</span>
          {o.monthly_delta != null && o.monthly_delta !== 0 && (
            <span className="text-xs text-fg-muted">
              {o.monthly_delta > 0 ? '+' : ''}
              {formatMoney(o.monthly_delta, o.currency)}/mo
            </span>
          )}
        </span>
      ),
    },
    {
      key: 'status',
      header: 'Status',
      // A date and a short status phrase each read as one value: never over two lines.
      cell: (view) => (
        <span className="flex flex-col gap-1 whitespace-nowrap text-xs">
          <span className={`w-fit rounded px-1.5 py-0.5 ${CHANGE_ORDER_STATUS_CHIP[view.order.status]}`}>{CHANGE_ORDER_STATUS_LABEL[view.order.status]}</span>
          {view.order.accepted_at && <span className="text-fg-muted">{houseDate(view.order.accepted_at)}</span>}
          {view.agreementStatus && <span className="text-fg-muted">contract {view.agreementStatus}</span>}
          {view.invoiced && <span className="text-fg-muted">on the ledger</span>}
        </span>
      ),
    },
    {
      key: 'verbs',
      header: '',
      align: 'end',
      cell: (view) => {
        const o = view.order;
        const busy = busyOrderId === o.id;
        const b = (label: string, verb: Verb | undefined, variant: 'primary' | 'secondary' | 'ghost' = 'ghost', disabled = false) =>
          verb && (
            <Button key={label} size="sm" variant={variant} disabled={busy || disabled} onClick={() => verb(o)}>
              {label}
            </Button>
          );
        let verbs: ReactNode[] = [];
        if (o.status === 'draft') verbs = [b('Quote', props.onQuote, 'secondary'), b('Cancel', props.onCancel)];
        else if (o.status === 'quoted' && o.agreement_id && view.agreementStatus === 'signed') {
          verbs = [b('Record the signature', props.onAcceptBySignature, 'primary')];
        } else if (o.status === 'quoted') {
          const reason = signatureReasonSentence(view.signature);
          const record = b('Record acceptance…', props.onRecordAcceptance, 'ghost', view.signature.required);
          verbs = [
            !o.agreement_id && b('Send for signature', props.onSendForSignature, view.signature.required ? 'primary' : 'secondary'),
            view.signature.required && record && reason !== null ? (
              <DisabledReason key="record" reason={reason}>
                {record}
              </DisabledReason>
            ) : (
              record
            ),
            b('Decline', props.onDecline),
            b('Cancel', props.onCancel),
          ];
        } else if (o.status === 'accepted') verbs = [b('Mark delivered', props.onMarkDelivered, 'secondary')];
        return <span className="flex flex-wrap justify-end gap-2">{verbs}</span>;
      },
    },
  ];
  return (
    <Panel id={id} title={title} meta={rows.length} actions={create}>
      <Table
        caption={title}
        columns={columns}
        rows={ordered}
        rowKey={(v) => v.order.id}
        empty={
          <EmptyState
            size="sm"
            title="No change orders"
            description={props.emptyDescription ?? 'Work outside the agreed scope is quoted separately. Raising it here is what stops it happening in WhatsApp.'}
            action={create || undefined}
          />
        }
      />
    </Panel>
  );
}
