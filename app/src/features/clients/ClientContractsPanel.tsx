import { Link } from '@tanstack/react-router';
import { Panel } from '@/components/layout';
import { Badge, EmptyState, Table, type TableColumn, type Tone } from '@/components/ui';
import type { AgreementBundle, AgreementStatus } from '@/lib/data';
import { houseDate, NO_VALUE } from '@/lib/format';
import { formatMoney } from '@/lib/money';

const STATUS: Readonly<Record<AgreementStatus, { label: string; tone: Tone }>> = {
  draft: { label: 'Draft', tone: 'neutral' },
  sent: { label: 'Sent', tone: 'warn' },
  viewed: { label: 'Viewed', tone: 'warn' },
  signed: { label: 'Signed', tone: 'ok' },
  declined: { label: 'Declined', tone: 'danger' },
  void: { label: 'Void', tone: 'neutral' },
};

/** Client-kind agreements naming this client, or sitting on one of its builds. */
export function contractsForClient(bundles: readonly AgreementBundle[], clientId: string, projectIds: readonly string[]): AgreementBundle[] {
  return bundles.filter(
    ({ agreement: a }) =>
      a.subject_kind === 'client' && (a.counterparty_client_id === clientId || (a.project_id !== null && projectIds.includes(a.project_id))),
  );
}

export function ClientContractsPanel({ bundles }: { bundles: readonly AgreementBundle[] }) {
  const columns: TableColumn<AgreementBundle>[] = [
    {
      key: 'agreement',
      header: 'Agreement',
      cell: ({ agreement: a }) => {
        const text = `${a.project_name} · v${a.version}`;
        return a.project_id ? (
          <Link to="/projects/$projectId" params={{ projectId: a.project_id }} className="hover:underline">
            {text}
          </Link>
        ) : (
          text
        );
      },
    },
    { key: 'setup', header: 'Setup', align: 'end', mono: true, cell: ({ agreement: a }) => formatMoney(a.setup_price, a.currency) },
    { key: 'monthly', header: 'Monthly', align: 'end', mono: true, cell: ({ agreement: a }) => formatMoney(a.monthly_price, a.currency) },
    { key: 'signed', header: 'Signed', cell: ({ agreement: a }) => (a.signed_at ? houseDate(a.signed_at) : NO_VALUE) },
    { key: 'status', header: 'Status', cell: ({ agreement: a }) => <Badge tone={STATUS[a.status].tone}>{STATUS[a.status].label}</Badge> },
  ];
  return (
    <Panel id="client-contracts" title="Contracts">
      <Table
        caption="Contracts"
        columns={columns}
        rows={bundles}
        rowKey={(b) => b.agreement.id}
        empty={
          <EmptyState
            size="sm"
            title="No agreement yet"
            description="A client agreement is composed on its build's Agreement tab, from the brief and the project's price. Signing one opens the setup instalments on the ledger below."
          />
        }
      />
    </Panel>
  );
}
