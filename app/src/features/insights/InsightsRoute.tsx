// /insights: revenue, recurring revenue, the funnel, burn and the best
// clients, derived in memory from four listings over a chosen window.
import { useId, useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Link } from '@tanstack/react-router';
import { PageHeader, Panel, readGate } from '@/components/layout';
import { EmptyState, SegmentedControl, Table, type TableColumn } from '@/components/ui';
import { MONO_LABEL } from '@/components/ui/variants';
import { Bars, FunnelStrip, Sparkline } from '@/components/viz';
import { useRole, useSession } from '@/features/auth/session';
import { buildRateMap, dataKeys, listClients, listCosts, listExchangeRates, listPayments } from '@/lib/data';
import { formatIls } from '@/lib/money';
import { can } from '@/lib/roles';
import type { AppRoleName, ClientRow, CostRow, ExchangeRateRow, PaymentRow } from '@/lib/supabase';
import { counted } from '@/lib/format';
import { buildInsights, clampWindowMonths, DEFAULT_WINDOW_MONTHS, hasExcludedMoney, INSIGHTS_WINDOW_OPTIONS, insightsAreEmpty, type TopClient } from './derive';

export interface InsightsScreenViewProps {
  role: AppRoleName | null;
  clients: readonly ClientRow[];
  payments: readonly PaymentRow[];
  costs: readonly CostRow[];
  rates: readonly ExchangeRateRow[];
  /** The one instant every figure on the screen is taken at. */
  now: Date;
  initialWindowMonths?: number;
}

type RankedClient = TopClient & { rank: number };

const TOP_CLIENT_COLUMNS: TableColumn<RankedClient>[] = [
  { key: 'rank', header: '#', width: '3rem', mono: true, cell: (c) => c.rank },
  {
    key: 'client',
    header: 'Client',
    sortable: true,
    sortValue: (c) => c.name,
    cell: (c) => (
      <Link to="/clients/$clientId" params={{ clientId: c.id }} className="text-fg hover:underline">
        {c.name}
      </Link>
    ),
  },
  { key: 'total', header: 'Total', align: 'end', mono: true, sortable: true, sortValue: (c) => c.totalIls, cell: (c) => formatIls(c.totalIls) },
];

/** The window a screen opens on: one of the offered options, else the default. */
function openingWindow(months: number | undefined): number {
  return (INSIGHTS_WINDOW_OPTIONS as readonly number[]).includes(months ?? NaN) ? months! : DEFAULT_WINDOW_MONTHS;
}

export function InsightsScreenView({ role, clients, payments, costs, rates, now, initialWindowMonths }: InsightsScreenViewProps) {
  const [windowMonths, setWindowMonths] = useState(() => openingWindow(initialWindowMonths));
  const rangeLabel = useId();
  const rateMap = useMemo(() => buildRateMap(rates), [rates]);
  const insights = useMemo(
    () => buildInsights({ clients, payments, costs, rates: rateMap, now, windowMonths: clampWindowMonths(windowMonths) }),
    [clients, payments, costs, rateMap, now, windowMonths],
  );
  if (!can(role, 'insights.view')) return null;

  const { revenue, mrr, funnel, burnVsRevenue, topClients } = insights;
  const lastMonths = `Last ${insights.windowMonths} mo`;
  const leads = funnel.find((s) => s.stage === 'lead')?.count ?? 0;

  const picker = (
    <div className="flex items-center gap-3">
      <span id={rangeLabel} className={`${MONO_LABEL} text-fg-muted`}>
        Time range
      </span>
      <SegmentedControl
        aria-labelledby={rangeLabel}
        size="sm"
        value={String(windowMonths)}
        onValueChange={(v) => setWindowMonths(Number(v))}
        options={INSIGHTS_WINDOW_OPTIONS.map((n) => ({ value: String(n), label: `${n} months` }))}
      />
    </div>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        eyebrow="Insights"
        title="Everything the studio's own numbers add up to"
        description="Derived from the clients, the retainer ledger and the costs. Hover or focus any point for the breakdown."
        actions={picker}
      />
      {insightsAreEmpty(insights) ? (
        <EmptyState
          title="Nothing to derive yet"
          description="Insights reads the Clients funnel, the retainer ledger and Costs. Add a client or a cost and every panel below starts itself."
        />
      ) : (
        <>
          {hasExcludedMoney(insights) && (
            <p role="status" className="text-sm text-warn-text">
              Some money is in a currency without an exchange rate, so it is left out of these totals rather than counted as zero. Set the
              rate on Costs.
            </p>
          )}
          <div className="grid gap-6 lg:grid-cols-2">
            <Panel id="insights-revenue" title="Revenue by month" meta={lastMonths}>
              <Bars
                caption="Revenue by month"
                formatValue={formatIls}
                series={[
                  { key: 'setup', name: 'Setup', points: revenue.map((m) => ({ label: m.label, value: m.setupIls })) },
                  { key: 'retainer', name: 'Retainer', points: revenue.map((m) => ({ label: m.label, value: m.retainerIls })) },
                ]}
                tooltipFor={(i) => {
                  const m = revenue[i]!;
                  return `${m.label} · Setup ${formatIls(m.setupIls)} · Retainer ${formatIls(m.retainerIls)} · Total ${formatIls(m.totalIls)}`;
                }}
                ariaLabelFor={(i) => {
                  const m = revenue[i]!;
                  return `${m.label}: Setup ${formatIls(m.setupIls)}, Retainer ${formatIls(m.retainerIls)}, Total ${formatIls(m.totalIls)}`;
                }}
                extraColumn={{ header: 'Total', valueFor: (i) => formatIls(revenue[i]!.totalIls) }}
              />
            </Panel>
            <Panel id="insights-mrr" title="MRR trend">
              <Sparkline
                caption="MRR trend"
                formatValue={formatIls}
                points={mrr.map((m) => ({ label: m.label, value: m.mrrIls }))}
                tooltipFor={(i) => `${mrr[i]!.label}: ${formatIls(mrr[i]!.mrrIls)}`}
              />
            </Panel>
            <Panel id="insights-funnel" title="Funnel" meta={counted(leads, 'lead')}>
              <FunnelStrip caption="Funnel" stages={funnel} />
            </Panel>
            <Panel id="insights-burn" title="Burn vs revenue" meta={lastMonths}>
              <Bars
                caption="Burn vs revenue"
                formatValue={formatIls}
                series={[
                  { key: 'revenue', name: 'Revenue', points: burnVsRevenue.map((m) => ({ label: m.label, value: m.revenueIls })) },
                  { key: 'burn', name: 'Burn', points: burnVsRevenue.map((m) => ({ label: m.label, value: m.burnIls })) },
                ]}
                tooltipFor={(i) => {
                  const m = burnVsRevenue[i]!;
                  return `${m.label} · Revenue ${formatIls(m.revenueIls)} · Burn ${formatIls(m.burnIls)}`;
                }}
              />
            </Panel>
          </div>
          <Panel id="insights-top-clients" title="Top clients" padding="none">
            <Table
              caption="Top clients"
              columns={TOP_CLIENT_COLUMNS}
              rows={topClients.map((c, i) => ({ ...c, rank: i + 1 }))}
              rowKey={(c) => c.id}
              empty={<EmptyState size="sm" title="No paying clients yet" description="Once a client's setup or a retainer payment is on the ledger, they rank here." />}
            />
          </Panel>
        </>
      )}
    </div>
  );
}

export function InsightsRoute() {
  const role = useRole();
  const { client } = useSession();
  const allowed = can(role, 'insights.view');
  const [now] = useState(() => new Date());
  const clients = useQuery({ queryKey: dataKeys.clients.list(), queryFn: () => listClients(client), enabled: allowed });
  const payments = useQuery({ queryKey: dataKeys.payments.list(), queryFn: () => listPayments(client), enabled: allowed });
  const costs = useQuery({ queryKey: dataKeys.costs.list(), queryFn: () => listCosts(client), enabled: allowed });
  const rates = useQuery({ queryKey: dataKeys.costs.rates(), queryFn: () => listExchangeRates(client), enabled: allowed });

  if (!allowed) return null;
  const gate = readGate([clients, payments, costs, rates], 'Deriving the numbers…');
  if (gate) return gate;
  return (
    <InsightsScreenView
      role={role}
      clients={clients.data ?? []}
      payments={payments.data ?? []}
      costs={costs.data ?? []}
      rates={rates.data ?? []}
      now={now}
    />
  );
}
