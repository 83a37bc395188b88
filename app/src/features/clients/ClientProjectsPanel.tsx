import { Link } from '@tanstack/react-router';
import { Panel } from '@/components/layout';
import { Badge, EmptyState, Table, Tooltip, type TableColumn } from '@/components/ui';
import { formatMoney } from '@/lib/money';
import type { ProjectRow } from '@/lib/supabase';
import { spaced } from './moneyLabels';

export interface ClientProjectRow {
  readonly project: ProjectRow;
  readonly stageLabel: string;
  /** Null while the evidence is read, or when the build has no forward move. */
  readonly gate: { readonly met: number; readonly total: number } | null;
}

const GATE_TOOLTIP = 'Predicted here; the database decides at the moment of the move.';

export function ClientProjectsPanel({ rows }: { rows: readonly ClientProjectRow[] }) {
  const columns: TableColumn<ClientProjectRow>[] = [
    {
      key: 'build',
      header: 'Build',
      cell: (r) => (
        <span className="flex items-center gap-2">
          <Link to="/projects/$projectId" params={{ projectId: r.project.id }} className="hover:underline">
            {r.project.name}
          </Link>
          {r.project.status !== 'active' && <Badge tone={r.project.status === 'archived' ? 'danger' : 'warn'}>{spaced(r.project.status)}</Badge>}
        </span>
      ),
    },
    { key: 'stage', header: 'Build stage', cell: (r) => r.stageLabel },
    {
      key: 'gate',
      header: 'Gate',
      mono: true,
      cell: (r) => (
        <Tooltip content={GATE_TOOLTIP}>
          <span tabIndex={0} title={GATE_TOOLTIP} className={r.gate && r.gate.met < r.gate.total ? 'text-warn-text' : undefined}>
            {r.gate ? `${r.gate.met}/${r.gate.total}` : '…'}
          </span>
        </Tooltip>
      ),
    },
    { key: 'contracted', header: 'Contracted', align: 'end', mono: true, cell: (r) => formatMoney(r.project.client_setup_price, r.project.currency) },
  ];
  return (
    <Panel id="client-projects" title="Builds" meta={rows.length}>
      <Table
        caption="Builds"
        columns={columns}
        rows={rows}
        rowKey={(r) => r.project.id}
        empty={
          <EmptyState
            size="sm"
            title="No build linked yet"
            description="A project is tied to this client from the board's new-project dialog, or from the Client control in a project's header. Until one is, the client's money has no build to sit against."
          />
        }
      />
    </Panel>
  );
}
