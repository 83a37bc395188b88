import { useState } from 'react';
import { Panel } from '@/components/layout';
import { Badge, Button, EmptyState, Select, Tooltip } from '@/components/ui';
import { formatMoney } from '@/lib/money';
import { hasMore, LIST_PAGE_SIZE, visiblePage } from '@/lib/paging';
import type { ClientRow, ClientStage } from '@/lib/supabase';
import { counted } from '@/lib/format';
import { CLIENT_STAGE_LABELS, CLIENT_STAGE_ORDER, CLIENT_STAGE_TONES } from './model';

export interface RegisterPanelProps {
  clients: readonly ClientRow[];
  busyClientId?: string | null;
  onOpenClient?: (client: ClientRow) => void;
  onStageChange?: (client: ClientRow, stage: ClientStage) => void;
  onMarkContacted?: (client: ClientRow) => void;
  onNewClient?: () => void;
}

export function RegisterPanel({ clients, busyClientId = null, onOpenClient, onStageChange, onMarkContacted, onNewClient }: RegisterPanelProps) {
  const [filter, setFilter] = useState<ClientStage | 'all'>('all');
  const [shown, setShown] = useState(LIST_PAGE_SIZE);
  const rows = filter === 'all' ? clients : clients.filter((c) => c.stage === filter);
  const chip = (value: ClientStage | 'all', label: string, count: number) => (
    <Button
      key={value}
      size="sm"
      variant={filter === value ? 'primary' : 'ghost'}
      aria-pressed={filter === value}
      onClick={() => {
        setFilter(value);
        setShown(LIST_PAGE_SIZE);
      }}
    >
      {label} · {count}
    </Button>
  );
  return (
    <Panel
      id="clients-register"
      title="All clients"
      meta={counted(clients.length, 'client')}
      actions={
        onNewClient && (
          <Button size="sm" variant="secondary" onClick={onNewClient}>
            New client
          </Button>
        )
      }
    >
      <div className="mb-4 flex flex-wrap gap-2" role="group" aria-label="Funnel stages">
        {chip('all', 'All', clients.length)}
        {CLIENT_STAGE_ORDER.map((stage) => chip(stage, CLIENT_STAGE_LABELS[stage], clients.filter((c) => c.stage === stage).length))}
      </div>
      {rows.length === 0 ? (
        <EmptyState size="sm" title="No clients here" description="Nothing is in this stage right now — pick another filter, or add a new lead." />
      ) : (
        <ul className="grid gap-3 md:grid-cols-2">
          {visiblePage(rows, shown).map((client) => {
            const busy = busyClientId === client.id;
            return (
              <li key={client.id} className="flex flex-col gap-2 rounded-md border border-line p-3" data-testid={`client-card-${client.id}`}>
                <button type="button" className="flex flex-col items-start gap-1 text-start" onClick={() => onOpenClient?.(client)}>
                  <span className="flex w-full items-center justify-between gap-2">
                    <Badge tone={CLIENT_STAGE_TONES[client.stage]}>{CLIENT_STAGE_LABELS[client.stage]}</Badge>
                    <Tooltip content="Pre-sale estimate. The contracted price lives on the project.">
                      <span className="font-mono text-xs text-fg-muted" title="Pre-sale estimate. The contracted price lives on the project.">
                        {formatMoney(client.estimated_value, client.currency, { compact: true })}
                      </span>
                    </Tooltip>
                  </span>
                  {/* Typed names and notes read, and align, in their own direction. */}
                  <span dir="auto" className="w-full text-start font-medium text-fg">
                    {client.business_name}
                  </span>
                  {client.contact_name && (
                    <span dir="auto" className="w-full text-start text-sm text-fg-muted">
                      {client.contact_name}
                    </span>
                  )}
                  {client.next_action && (
                    <span className="text-sm text-fg-muted">
                      Next: <bdi>{client.next_action}</bdi>
                    </span>
                  )}
                </button>
                <div className="flex items-center gap-2">
                  {onStageChange && (
                    <Select
                      size="sm"
                      aria-label={`Stage of ${client.business_name}`}
                      value={client.stage}
                      disabled={busy}
                      onChange={(e) => onStageChange(client, e.target.value as ClientStage)}
                      options={CLIENT_STAGE_ORDER.map((s) => ({ value: s, label: CLIENT_STAGE_LABELS[s] }))}
                    />
                  )}
                  {onMarkContacted && (
                    <Button size="sm" variant="ghost" disabled={busy} onClick={() => onMarkContacted(client)}>
                      Mark contacted
                    </Button>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}
      {hasMore(rows.length, shown) && (
        <Button size="sm" variant="ghost" onClick={() => setShown((n) => n + LIST_PAGE_SIZE)}>
          Show more · {rows.length - shown} left
        </Button>
      )}
    </Panel>
  );
}
