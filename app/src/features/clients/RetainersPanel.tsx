import { Link } from '@tanstack/react-router';
import { Panel } from '@/components/layout';
import { Badge, EmptyState, Table, type TableColumn, type Tone } from '@/components/ui';
import { OwnerOnly } from '@/components/roles/OwnerOnly';
import { periodLabel, recentPeriods, retainerApplies, statusForPeriod, type Period, type RetainerStatus } from '@/lib/data';
import type { ClientRow, PaymentRow } from '@/lib/supabase';

export interface RetainersPanelProps {
  clients: readonly ClientRow[];
  /** The stored ledger only: a derived row must never read as a banked month. */
  payments: readonly PaymentRow[];
  now: Date;
  busyKey?: string | null;
  onMark?: (client: ClientRow, period: Period) => void;
  onUnmark?: (client: ClientRow, period: Period) => void;
  /** Unmarking a month deletes its row, which only the owner may do; for anyone else a paid month says so. */
  mayUnmark?: boolean;
}

export const retainerCellKey = (clientId: string, period: Period) => `${clientId}:${period}`;

const CELL: Readonly<Record<RetainerStatus, { label: string; tone: Tone }>> = {
  paid: { label: 'Paid', tone: 'ok' },
  due: { label: 'Due', tone: 'neutral' },
  overdue: { label: 'Overdue', tone: 'danger' },
  n_a: { label: '—', tone: 'neutral' },
};

export function RetainersPanel({ clients, payments, now, busyKey = null, onMark, onUnmark, mayUnmark = false }: RetainersPanelProps) {
  const rows = clients.filter(retainerApplies);
  const periods = recentPeriods(6, now).reverse();
  const columns: TableColumn<ClientRow>[] = [
    {
      key: 'client',
      header: 'Client',
      cell: (c) => (
        <Link to="/clients/$clientId" params={{ clientId: c.id }} dir="auto" className="hover:underline">
          {c.business_name}
        </Link>
      ),
    },
    ...periods.map<TableColumn<ClientRow>>((period) => ({
      key: period,
      header: periodLabel(period),
      cell: (c) => {
        const status = statusForPeriod(c, period, payments, now);
        const cell = CELL[status];
        const verb = status === 'paid' ? onUnmark : status === 'due' || status === 'overdue' ? onMark : undefined;
        const badge = <Badge tone={cell.tone}>{cell.label}</Badge>;
        if (!verb) return badge;
        const allowed = status !== 'paid' || mayUnmark;
        return (
          <OwnerOnly allowed={allowed} what="Unmarking a paid month">
            <button
              type="button"
              className={allowed ? 'cursor-pointer disabled:cursor-progress disabled:opacity-60' : 'cursor-not-allowed opacity-60'}
              disabled={!allowed || busyKey === retainerCellKey(c.id, period)}
              aria-label={`${c.business_name} · ${periodLabel(period)}: ${cell.label}`}
              onClick={() => verb(c, period)}
            >
              {badge}
            </button>
          </OwnerOnly>
        );
      },
    })),
  ];
  return (
    <Panel
      id="clients-retainers"
      title="Retainers"
      meta={`${rows.length} on retainer`}
      footer={rows.length > 0 ? 'Click a month to mark or unmark it paid.' : undefined}
    >
      <Table
        caption="Retainers"
        columns={columns}
        rows={rows}
        rowKey={(c) => c.id}
        empty={<EmptyState size="sm" title="No retainers yet" description="A client joins this grid once it has launched and carries a monthly retainer." />}
      />
    </Panel>
  );
}
