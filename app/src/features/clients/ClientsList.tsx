// /clients: the money strip, what needs attention, and the register,
// payments, retainers and billing tabs.
import { useMemo, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useNavigate, useSearch } from '@tanstack/react-router';
import { PageHeader, SectionTabs, StatRow, StatTile, readGate, useSectionTabs } from '@/components/layout';
import { Button, TabPanel, useToast } from '@/components/ui';
import { useRole, useSession } from '@/features/auth/session';
import {
  buildRateMap,
  createClientRecord,
  dataKeys,
  invalidateClients,
  invalidatePayments,
  listAllTransitions,
  listChangeOrders,
  listClients,
  listExchangeRates,
  listPayments,
  listProjects,
  markPaid,
  screenOverdueList,
  toInvoice,
  withDerivedDueDates,
  type ClientInput,
  type OverdueRow,
  type Period,
  type RateMap,
  type ToInvoiceRow,
} from '@/lib/data';
import { formatIls } from '@/lib/money';
import { can } from '@/lib/roles';
import type { AppRoleName, ChangeOrderRow, ClientRow, ClientStage, PaymentRow, ProjectRow } from '@/lib/supabase';
import { BillingPanel } from './BillingPanel';
import { ClientForm } from './ClientForm';
import { clientMoneyStats, needsYouToday } from './derive';
import { CLIENTS_FOCUS_SECTIONS, CLIENTS_SECTIONS, type ClientsTab } from './model';
import { NeedsToday } from './NeedsToday';
import { PaymentsPanel } from './PaymentsPanel';
import { RegisterPanel } from './RegisterPanel';
import { RetainersPanel } from './RetainersPanel';
import { messageOf, useClientVerbs } from './useClientVerbs';

export interface ClientsListViewProps {
  role: AppRoleName | null;
  clients: readonly ClientRow[];
  /** The stored ledger with derived due dates; never the derived retainer rows. */
  payments: readonly PaymentRow[];
  toInvoiceRows: readonly ToInvoiceRow[];
  overdue: readonly OverdueRow[];
  rates: RateMap;
  now: Date;
  tab: string;
  onTabChange: (tab: string) => void;
  busyClientId: string | null;
  busyRetainerKey: string | null;
  onNewClient?: () => void;
  onOpenClient: (clientId: string) => void;
  onStageChange?: (client: ClientRow, stage: ClientStage) => void;
  onMarkContacted?: (client: ClientRow) => void;
  onMarkPaymentPaid?: (payment: PaymentRow) => void;
  onMarkRetainer?: (client: ClientRow, period: Period) => void;
  onUnmarkRetainer?: (client: ClientRow, period: Period) => void;
}

const TABS = [
  { value: 'register', label: 'All clients' },
  { value: 'payments', label: 'Payments' },
  { value: 'retainers', label: 'Retainers' },
  { value: 'billing', label: 'Billing' },
];

export function ClientsListView(props: ClientsListViewProps) {
  const { clients, payments, rates, now } = props;
  const stats = clientMoneyStats(clients, payments, rates);
  const needs = needsYouToday([...clients], props.overdue, now);
  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="Clients"
        description="The studio's funnel, the instalments and the retainer ledger — one screen for the money."
        actions={
          props.onNewClient && (
            <Button variant="secondary" onClick={props.onNewClient}>
              New client
            </Button>
          )
        }
        stats={
          <StatRow>
            <StatTile label="Collected" value={formatIls(stats.collectedIls)} />
            <StatTile label="Outstanding" value={formatIls(stats.outstandingIls)} tone={stats.outstandingIls > 0 ? 'warn' : 'neutral'} />
            <StatTile label="MRR" value={formatIls(stats.mrrIls)} />
            <StatTile
              label="Active clients"
              value={stats.activeClients}
              hint={
                stats.unconvertedClientIds.length > 0
                  ? `Left out of the money, no rate: ${stats.unconvertedClientIds.map((id) => clients.find((c) => c.id === id)?.business_name).join(', ')}`
                  : undefined
              }
            />
          </StatRow>
        }
      />
      <NeedsToday
        result={needs}
        clients={clients}
        now={now}
        onOpenClient={props.onOpenClient}
        onMarkContacted={props.onMarkContacted}
        busyClientId={props.busyClientId}
      />
      <SectionTabs label="Client sections" items={TABS} value={props.tab} onValueChange={props.onTabChange}>
        <TabPanel value="register">
          <RegisterPanel
            clients={clients}
            busyClientId={props.busyClientId}
            onOpenClient={(c) => props.onOpenClient(c.id)}
            onStageChange={props.onStageChange}
            onMarkContacted={props.onMarkContacted}
            onNewClient={props.onNewClient}
          />
        </TabPanel>
        <TabPanel value="payments">
          <PaymentsPanel payments={payments} clients={clients} now={now} onOpenPayment={props.onMarkPaymentPaid} />
        </TabPanel>
        <TabPanel value="retainers">
          <RetainersPanel
            clients={clients}
            payments={payments}
            now={now}
            busyKey={props.busyRetainerKey}
            onMark={props.onMarkRetainer}
            onUnmark={props.onUnmarkRetainer}
            mayUnmark={can(props.role, 'clients.delete')}
          />
        </TabPanel>
        <TabPanel value="billing">
          <BillingPanel toInvoice={props.toInvoiceRows} overdue={props.overdue} clients={clients} now={now} />
        </TabPanel>
      </SectionTabs>
    </div>
  );
}

const EMPTY: readonly never[] = [];

export function ClientsListRoute() {
  const role = useRole();
  const { client } = useSession();
  const qc = useQueryClient();
  const { toast } = useToast();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { focus?: string };
  const allowed = can(role, 'clients.manage');
  const clients = useQuery({ queryKey: dataKeys.clients.list(), queryFn: () => listClients(client), enabled: allowed });
  const payments = useQuery({ queryKey: dataKeys.payments.list(), queryFn: () => listPayments(client), enabled: allowed });
  const rates = useQuery({ queryKey: dataKeys.costs.rates(), queryFn: () => listExchangeRates(client), enabled: allowed });
  const orders = useQuery({ queryKey: dataKeys.changeOrders.list(), queryFn: () => listChangeOrders(client), enabled: allowed });
  const projects = useQuery({ queryKey: dataKeys.projects.list(), queryFn: () => listProjects(client), enabled: allowed });
  const transitions = useQuery({ queryKey: dataKeys.stage.workspaceTransitions(), queryFn: () => listAllTransitions(client), enabled: allowed });
  const verbs = useClientVerbs();
  const [formOpen, setFormOpen] = useState(false);
  const [formBusy, setFormBusy] = useState(false);
  const [formError, setFormError] = useState<string | null>(null);
  const requested = search.focus ? CLIENTS_FOCUS_SECTIONS[search.focus] : undefined;
  const tabs = useSectionTabs({ sections: CLIENTS_SECTIONS, initial: 'register' as ClientsTab, requestedSection: requested });
  const now = useMemo(() => new Date(), [payments.dataUpdatedAt]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!allowed) return null;
  const gate = readGate([clients, payments, rates], 'Reading the client register…');
  if (gate) return gate;

  const clientRows = clients.data ?? EMPTY;
  // Every tab reads the stored ledger with the instalments' derived due dates, so Payments dates a row as Billing does.
  const ledger: PaymentRow[] = withDerivedDueDates(payments.data ?? EMPTY, transitions.data ?? EMPTY);
  const projectRows = (projects.data ?? EMPTY) as readonly ProjectRow[];
  const overdue = screenOverdueList(payments.data ?? EMPTY, transitions.data ?? EMPTY, clientRows, projectRows, now);
  const invoiceRows = toInvoice({
    payments: ledger,
    orders: (orders.data ?? EMPTY) as readonly ChangeOrderRow[],
    clients: clientRows,
    projects: projectRows,
    transitions: transitions.data ?? EMPTY,
    now,
  });

  const create = async (input: ClientInput) => {
    setFormBusy(true);
    setFormError(null);
    try {
      const created = await createClientRecord(client, input);
      await invalidateClients(qc);
      setFormOpen(false);
      void navigate({ to: '/clients/$clientId', params: { clientId: created.id } });
    } catch (err) {
      setFormError(messageOf(err, 'The client could not be created.'));
    } finally {
      setFormBusy(false);
    }
  };

  // Planning and invoicing happen on the client's money panel, where a reference can be typed.
  const markInvoicedPaid = async (payment: PaymentRow) => {
    if (payment.status !== 'invoiced') return;
    try {
      await markPaid(client, payment.id);
      await Promise.all([invalidatePayments(qc), invalidateClients(qc)]);
    } catch (err) {
      toast({ title: 'That payment did not move', description: messageOf(err), tone: 'danger' });
    }
  };

  return (
    <>
      <ClientsListView
        role={role}
        clients={clientRows}
        payments={ledger}
        toInvoiceRows={invoiceRows}
        overdue={overdue}
        rates={buildRateMap(rates.data)}
        now={now}
        tab={tabs.value}
        onTabChange={tabs.setValue}
        busyClientId={verbs.busyClientId}
        busyRetainerKey={verbs.busyRetainerKey}
        onNewClient={() => {
          setFormError(null);
          setFormOpen(true);
        }}
        onOpenClient={(clientId) => void navigate({ to: '/clients/$clientId', params: { clientId } })}
        onStageChange={(c, stage) => void verbs.changeStage(c, stage)}
        onMarkContacted={(c) => void verbs.markContacted(c)}
        onMarkPaymentPaid={(p) => void markInvoicedPaid(p)}
        onMarkRetainer={(c, period) => void verbs.markRetainer(c, period, ledger)}
        onUnmarkRetainer={(c, period) => void verbs.unmarkRetainer(c, period, ledger)}
      />
      <ClientForm
        open={formOpen}
        mode="create"
        client={null}
        busy={formBusy}
        error={formError}
        onClose={() => setFormOpen(false)}
        onSubmit={(input) => void create(input)}
      />
    </>
  );
}
