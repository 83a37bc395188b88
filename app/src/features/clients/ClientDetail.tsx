// /clients/$clientId: one client's cockpit.
import { useMemo, useState, type ReactNode } from 'react';
import { useQueries, useQuery, useQueryClient } from '@tanstack/react-query';
import { Link, useNavigate, useParams } from '@tanstack/react-router';
import { PageHeader, Panel, StatRow, StatTile, readGate } from '@/components/layout';
import { Badge, Button, EmptyState, useToast } from '@/components/ui';
import { useRole, useSession } from '@/features/auth/session';
import { ChangeOrdersSection } from '@/features/changeOrders/ChangeOrdersSection';
import { DangerSection } from '@/features/danger';
import { movesFrom, stageLabel } from '@/features/pipeline/model';
import {
  acceptedRetainerDelta,
  clientDeletionPreview,
  currentPeriod,
  dataKeys,
  deleteClientFile,
  deleteClientRecord,
  gateEvidence,
  getClientRecord,
  invalidateAfterDeletion,
  invalidateClient,
  isVirtualRetainer,
  listAllTransitions,
  listChangeOrders,
  listClientFiles,
  listClientInteractions,
  listContracts,
  listPayments,
  listProjects,
  logInteraction,
  materialiseRetainer,
  periodLabel,
  plannedRetainer,
  shiftPeriod,
  updateClientRecord,
  withDerivedDueDates,
  withVirtualRetainers,
  type AgreementBundle,
  type ClientInput,
  type Period,
} from '@/lib/data';
import { houseDate, NO_VALUE } from '@/lib/format';
import { predictGate } from '@/lib/gates';
import { formatMoney } from '@/lib/money';
import { perCurrencyFigures } from '@/lib/money/ledger';
import { can } from '@/lib/roles';
import type { ChangeOrderRow, ClientFileRow, ClientInteractionRow, ClientRow, InteractionKind, PaymentRow, ProfileRow } from '@/lib/supabase';
import { ClientContractsPanel, contractsForClient } from './ClientContractsPanel';
import { ClientFilesPanel, type FileUploadItem } from './ClientFilesPanel';
import { ClientForm } from './ClientForm';
import { ClientProjectsPanel, type ClientProjectRow } from './ClientProjectsPanel';
import { DeleteClientDialog } from './DeleteClientDialog';
import { openClientFile, pickClientFiles, uploadClientFile } from './files';
import { CLIENT_STAGE_LABELS, CLIENT_STAGE_TONES, lastContactedLabel } from './model';
import { MoneyPanel } from './MoneyPanel';
import { RetainersPanel } from './RetainersPanel';
import { Timeline } from './Timeline';
import { useLedgerVerbs } from './useLedgerVerbs';
import { messageOf, useClientVerbs } from './useClientVerbs';

const EMPTY: readonly never[] = [];

/** "Accepted change orders move the retainer by …": the client's own currency, other currencies named apart. */
export function retainerDeltaSentence(client: ClientRow, orders: readonly ChangeOrderRow[], base: number, now: Date): string | null {
  const own = orders.filter((o) => o.currency === client.currency);
  const others = orders.filter((o) => o.currency !== client.currency && acceptedRetainerDelta([o]) !== 0);
  const delta = acceptedRetainerDelta(own);
  const month = periodLabel(shiftPeriod(currentPeriod(now), 1));
  const parts: string[] = [];
  if (delta !== 0) {
    parts.push(
      `Accepted change orders move the retainer by ${formatMoney(delta, client.currency)} a month — from ${formatMoney(base, client.currency)} to ${formatMoney(base + delta, client.currency)} from ${month}.`,
    );
  }
  if (others.length > 0) {
    const byCurrency = new Map<string, number>();
    for (const o of others) byCurrency.set(o.currency, (byCurrency.get(o.currency) ?? 0) + acceptedRetainerDelta([o]));
    parts.push(
      `Orders quoted in other currencies move it by ${[...byCurrency].map(([c, d]) => `${formatMoney(d, c)} a month`).join(' and ')} as well, not added in.`,
    );
  }
  return parts.length > 0 ? parts.join(' ') : null;
}

function Detail({ label, value }: { label: string; value: string | null }) {
  return (
    <div className="flex justify-between gap-3 text-sm">
      <dt className="text-fg-muted">{label}</dt>
      <dd className="text-end text-fg">{value && value.trim() !== '' ? value : NO_VALUE}</dd>
    </div>
  );
}

export interface ClientDetailViewProps {
  role: ReturnType<typeof useRole>;
  client: ClientRow;
  /** Stored rows with derived due dates. */
  payments: readonly PaymentRow[];
  virtualRetainers: readonly PaymentRow[];
  interactions: readonly ClientInteractionRow[];
  files: readonly ClientFileRow[];
  projects: readonly ClientProjectRow[];
  contracts: readonly AgreementBundle[];
  profiles: readonly ProfileRow[];
  now: Date;
  busy: boolean;
  interactionError: string | null;
  fileUploads: readonly FileUploadItem[];
  busyFileId: string | null;
  busyRetainerKey: string | null;
  busyPaymentId: string | null;
  mayWriteOff: boolean;
  retainerNote: string | null;
  changeOrders?: ReactNode;
  onEdit?: () => void;
  onMarkContacted?: () => void;
  onLog?: (kind: InteractionKind, summary: string) => Promise<boolean>;
  onPickFiles?: () => void;
  onOpenFile?: (file: ClientFileRow) => void;
  onDeleteFile?: (file: ClientFileRow) => void;
  onMarkRetainer?: (client: ClientRow, period: Period) => void;
  onUnmarkRetainer?: (client: ClientRow, period: Period) => void;
  onMarkInvoiced?: (payment: PaymentRow, ref: string) => void;
  onMarkPaid?: (payment: PaymentRow) => void;
  onUnmarkPaid?: (payment: PaymentRow) => void;
  onWriteOff?: (payment: PaymentRow) => void;
  onDelete?: () => void;
}

export function ClientDetailView(props: ClientDetailViewProps) {
  const { client, now } = props;
  const money = [...props.payments, ...props.virtualRetainers];
  const collected = perCurrencyFigures(money, (s) => s.collected, client.currency);
  const outstandingRows = money.filter((p) => p.status === 'planned' || p.status === 'invoiced');
  const outstanding = perCurrencyFigures(money, (s) => s.outstanding, client.currency);
  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        eyebrow={
          <Link to="/clients" className="hover:underline">
            Clients
          </Link>
        }
        title={client.business_name}
        facts={
          <span className="flex flex-wrap items-center gap-2 text-sm text-fg-muted">
            <Badge tone={CLIENT_STAGE_TONES[client.stage]}>{CLIENT_STAGE_LABELS[client.stage]}</Badge>
            {client.vertical && <span>{client.vertical}</span>}
            <span>{lastContactedLabel(client)}</span>
          </span>
        }
        actions={
          <span className="flex gap-2">
            {props.onMarkContacted && (
              <Button variant="ghost" disabled={props.busy} onClick={props.onMarkContacted}>
                Mark contacted
              </Button>
            )}
            {props.onEdit && (
              <Button variant="secondary" onClick={props.onEdit}>
                Edit
              </Button>
            )}
          </span>
        }
        stats={
          <StatRow>
            <StatTile label="Collected" value={collected} />
            <StatTile label="Outstanding" value={outstanding} tone={outstandingRows.some((p) => p.amount > 0) ? 'warn' : 'neutral'} />
            <StatTile
              label="Retainer"
              value={formatMoney(client.monthly_retainer, client.currency)}
              hint={client.retainer_due_day != null ? `Due on the ${client.retainer_due_day}` : undefined}
            />
            <StatTile
              label="Est. value"
              value={formatMoney(client.estimated_value, client.currency)}
              hint="Pre-sale estimate — the contracted price is on the build"
            />
          </StatRow>
        }
      />
      <div className="grid gap-6 lg:grid-cols-[1fr_2fr]">
        <div className="flex flex-col gap-6">
          <Panel id="client-details" title="Details">
            <dl className="flex flex-col gap-1">
              <Detail label="Contact" value={client.contact_name} />
              <Detail label="Reach" value={client.contact_info} />
              <Detail label="Location" value={client.location} />
              <Detail label="Source" value={client.source} />
              <Detail label="Tier interest" value={client.tier_interest} />
              <Detail label="Start date" value={client.start_date ? houseDate(client.start_date) : null} />
              <Detail label="Target launch" value={client.target_launch_date ? houseDate(client.target_launch_date) : null} />
              <Detail label="Launched" value={client.launched_date ? houseDate(client.launched_date) : null} />
            </dl>
            {client.next_action && <p className="mt-3 text-sm text-fg">Next action: {client.next_action}</p>}
            {client.notes && <p className="mt-2 text-sm text-fg-muted">{client.notes}</p>}
          </Panel>
          <ClientFilesPanel
            files={props.files}
            uploads={props.fileUploads}
            busyFileId={props.busyFileId}
            onPick={props.onPickFiles}
            onOpen={props.onOpenFile}
            onDelete={props.onDeleteFile}
          />
        </div>
        <div className="flex flex-col gap-6">
          <ClientProjectsPanel rows={props.projects} />
          <ClientContractsPanel bundles={props.contracts} />
          <Timeline interactions={props.interactions} profiles={props.profiles} busy={props.busy} error={props.interactionError} onLog={props.onLog} />
        </div>
      </div>
      {props.changeOrders}
      <MoneyPanel
        payments={money}
        now={now}
        busyPaymentId={props.busyPaymentId}
        onMarkInvoiced={props.onMarkInvoiced}
        onMarkPaid={props.onMarkPaid}
        onUnmarkPaid={props.onUnmarkPaid}
        onWriteOff={props.onWriteOff}
        mayWriteOff={props.mayWriteOff}
        footnote={
          <span className="flex flex-col gap-1 text-sm text-fg-muted">
            <span>
              Collected {collected} · Outstanding {outstanding}
            </span>
            {props.retainerNote && <span>{props.retainerNote}</span>}
          </span>
        }
      />
      <RetainersPanel
        clients={[client]}
        payments={props.payments}
        now={now}
        busyKey={props.busyRetainerKey}
        onMark={props.onMarkRetainer}
        onUnmark={props.onUnmarkRetainer}
        mayUnmark={can(props.role, 'clients.delete')}
      />
      {props.onDelete && (
        <div id="client-danger">
          <DangerSection role={props.role} action="Delete this client…" onOpen={props.onDelete}>
            Deleting this client removes its timeline, its files, its change orders and its whole payments ledger — invoices raised and
            money banked included — in one cascade. Its builds survive and stop naming it. No tombstone records it.
          </DangerSection>
        </div>
      )}
    </div>
  );
}

export function ClientDetailRoute() {
  const role = useRole();
  const { client } = useSession();
  const qc = useQueryClient();
  const { toast } = useToast();
  const navigate = useNavigate();
  const { clientId = '' } = useParams({ strict: false }) as { clientId?: string };
  const allowed = can(role, 'clients.manage');
  const on = allowed && clientId !== '';
  const record = useQuery({ queryKey: dataKeys.clients.detail(clientId), queryFn: () => getClientRecord(client, clientId), enabled: on });
  const ledger = useQuery({ queryKey: dataKeys.payments.list({ clientId }), queryFn: () => listPayments(client, { clientId }), enabled: on });
  const interactions = useQuery({
    queryKey: dataKeys.clients.interactions(clientId),
    queryFn: () => listClientInteractions(client, clientId),
    enabled: on,
  });
  const files = useQuery({ queryKey: dataKeys.clients.files(clientId), queryFn: () => listClientFiles(client, clientId), enabled: on });
  const profiles = useQuery({ queryKey: dataKeys.profiles.list(), queryFn: () => client.db.listProfiles(), enabled: on });
  const projects = useQuery({ queryKey: dataKeys.projects.list(), queryFn: () => listProjects(client), enabled: on });
  const transitions = useQuery({ queryKey: dataKeys.stage.workspaceTransitions(), queryFn: () => listAllTransitions(client), enabled: on });
  const orders = useQuery({ queryKey: dataKeys.changeOrders.list({ clientId }), queryFn: () => listChangeOrders(client, { clientId }), enabled: on });
  const contracts = useQuery({ queryKey: dataKeys.agreements.contracts('client'), queryFn: () => listContracts(client, 'client'), enabled: on });
  const linked = (projects.data ?? EMPTY).filter((p) => p.client_id === clientId);
  const evidence = useQueries({
    queries: linked.map((p) => ({
      queryKey: [...dataKeys.evidence.byProject(p.id), 'gate'],
      queryFn: () => gateEvidence(client, p.id),
      enabled: on,
    })),
  });
  const verbs = useClientVerbs((id) => invalidateClient(qc, id));
  // A derived retainer is made real first, and the verb runs on the stored row.
  const ledgerVerbs = useLedgerVerbs(async (payment) => {
    if (!isVirtualRetainer(payment.id) || !record.data) return payment.id;
    const owed = plannedRetainer(record.data, projects.data ?? EMPTY, currentPeriod(new Date()));
    if (!owed) throw new Error('That retainer is no longer owed for this month.');
    return (await materialiseRetainer(client, owed)).id;
  });
  const [logBusy, setLogBusy] = useState(false);
  const [interactionError, setInteractionError] = useState<string | null>(null);
  const [uploads, setUploads] = useState<FileUploadItem[]>([]);
  const [busyFileId, setBusyFileId] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const [editBusy, setEditBusy] = useState(false);
  const [editError, setEditError] = useState<string | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [deleteBusy, setDeleteBusy] = useState(false);
  const [deleteError, setDeleteError] = useState<string | null>(null);
  const preview = useQuery({
    queryKey: ['clients', 'deletion-preview', clientId],
    queryFn: () => clientDeletionPreview(client, clientId),
    enabled: deleting,
    staleTime: 0,
    gcTime: 0,
  });
  const now = useMemo(() => new Date(), [ledger.dataUpdatedAt]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!allowed) return null;
  const gate = readGate([record, ledger, interactions, files], 'Reading the client…');
  if (gate) return gate;
  const c = record.data;
  if (!c) {
    return (
      <EmptyState
        size="md"
        title="No client at that address"
        description="It may have been deleted, or the link is stale."
        action={
          <Link to="/clients">
            <Button variant="secondary">Back to Clients</Button>
          </Link>
        }
      />
    );
  }

  const stored = withDerivedDueDates(ledger.data ?? EMPTY, transitions.data ?? EMPTY);
  const period = currentPeriod(now);
  const planned = plannedRetainer(c, projects.data ?? EMPTY, period);
  const virtual = withVirtualRetainers(stored, [c], projects.data ?? EMPTY, now).slice(stored.length);
  const projectRows: ClientProjectRow[] = linked.map((p, i) => {
    const ev = evidence[i]?.data;
    const forward = movesFrom(p.stage).find((m) => !m.bounce);
    const prediction = ev && forward ? predictGate(forward.to, ev) : null;
    return {
      project: p,
      stageLabel: stageLabel(p.stage),
      gate: prediction ? { met: prediction.checks.filter((k) => k.ok).length, total: prediction.checks.length } : null,
    };
  });
  const base = planned?.amount ?? c.monthly_retainer ?? 0;
  const retainerNote = retainerDeltaSentence(c, orders.data ?? EMPTY, base, now);

  // A derived retainer is made real first, and the verb runs on the stored row.
  const logEntry = async (kind: InteractionKind, summary: string) => {
    setLogBusy(true);
    setInteractionError(null);
    try {
      await logInteraction(client, c.id, { kind, summary });
      await invalidateClient(qc, c.id);
      return true;
    } catch (err) {
      setInteractionError(messageOf(err, 'That entry could not be logged.'));
      return false;
    } finally {
      setLogBusy(false);
    }
  };

  const refreshFiles = () => Promise.all([qc.invalidateQueries({ queryKey: dataKeys.clients.files(c.id) }), qc.invalidateQueries({ queryKey: dataKeys.audit.all() })]);

  const pickAndUpload = async () => {
    const picked = await pickClientFiles();
    if (!picked.ok) {
      if (!picked.cancelled) setUploads([{ key: `selection-${Date.now()}`, name: 'Selection', phase: 'failed', error: picked.error }]);
      return;
    }
    const batch = picked.files.map((f, i) => ({ key: `${Date.now()}-${i}`, name: f.name, phase: 'uploading' as const, error: null }));
    setUploads(batch);
    for (const [i, file] of picked.files.entries()) {
      const key = batch[i]!.key;
      try {
        await uploadClientFile(client, c.id, file);
        setUploads((list) => list.map((u) => (u.key === key ? { ...u, phase: 'stored' } : u)));
      } catch (err) {
        setUploads((list) => list.map((u) => (u.key === key ? { ...u, phase: 'failed', error: messageOf(err, 'The upload failed.') } : u)));
      }
    }
    await refreshFiles();
  };

  const removeFile = async (file: ClientFileRow) => {
    setBusyFileId(file.id);
    try {
      await deleteClientFile(client, file.id);
      await refreshFiles();
    } catch (err) {
      toast({ title: 'That file was not removed', description: messageOf(err), tone: 'danger' });
    } finally {
      setBusyFileId(null);
    }
  };

  const saveEdit = async (input: ClientInput) => {
    setEditBusy(true);
    setEditError(null);
    try {
      await updateClientRecord(client, c.id, input);
      await invalidateClient(qc, c.id);
      setEditing(false);
    } catch (err) {
      setEditError(messageOf(err, 'The client could not be updated.'));
    } finally {
      setEditBusy(false);
    }
  };

  const confirmDelete = async () => {
    setDeleteBusy(true);
    setDeleteError(null);
    try {
      const outcome = await deleteClientRecord(client, c.id);
      setDeleting(false);
      // Off this screen before anything refreshes, so nothing re-reads the client that is gone.
      await navigate({ to: '/clients' });
      await Promise.all([invalidateAfterDeletion(qc), invalidateClient(qc, c.id)]);
      toast({
        title: `Deleted ${c.business_name}`,
        description:
          'The client, its timeline, its files, its change orders and its ledger are gone. Its builds survive, unlinked.' +
          (outcome.leftBehind.length > 0
            ? ` ${outcome.leftBehind.length} stored ${outcome.leftBehind.length === 1 ? 'file was' : 'files were'} not removed from the bucket.`
            : ''),
        tone: 'warn',
      });
    } catch (err) {
      setDeleteError(messageOf(err, 'The client could not be deleted.'));
    } finally {
      setDeleteBusy(false);
    }
  };

  const owner = can(role, 'clients.delete');
  return (
    <>
      <ClientDetailView
        role={role}
        client={c}
        payments={stored}
        virtualRetainers={virtual}
        interactions={interactions.data ?? EMPTY}
        files={files.data ?? EMPTY}
        projects={projectRows}
        contracts={contractsForClient(contracts.data ?? EMPTY, c.id, linked.map((p) => p.id))}
        profiles={profiles.data ?? EMPTY}
        now={now}
        busy={verbs.busyClientId === c.id || logBusy}
        interactionError={interactionError}
        fileUploads={uploads}
        busyFileId={busyFileId}
        busyRetainerKey={verbs.busyRetainerKey}
        busyPaymentId={ledgerVerbs.busyPaymentId}
        mayWriteOff={owner}
        retainerNote={retainerNote}
        changeOrders={
          <ChangeOrdersSection
            id="client-change-orders"
            clientId={c.id}
            clientName={c.business_name}
            clientContact={c.contact_info}
            currency={c.currency}
            projects={linked}
            payments={ledger.data ?? EMPTY}
            emptyDescription="Work outside the agreed scope is quoted separately — the studio's own rule. Raising it here is what stops it happening in WhatsApp."
          />
        }
        onEdit={() => {
          setEditError(null);
          setEditing(true);
        }}
        onMarkContacted={() => void verbs.markContacted(c)}
        onLog={logEntry}
        onPickFiles={() => void pickAndUpload()}
        onOpenFile={(file) => void openClientFile(client, file)}
        onDeleteFile={owner ? (file) => void removeFile(file) : undefined}
        onMarkRetainer={(cl, p) => void verbs.markRetainer(cl, p, ledger.data ?? EMPTY)}
        onUnmarkRetainer={(cl, p) => void verbs.unmarkRetainer(cl, p, ledger.data ?? EMPTY)}
        onMarkInvoiced={ledgerVerbs.markInvoiced}
        onMarkPaid={ledgerVerbs.markPaid}
        onUnmarkPaid={ledgerVerbs.unmarkPaid}
        onWriteOff={ledgerVerbs.writeOff}
        onDelete={
          owner
            ? () => {
                setDeleteError(null);
                setDeleting(true);
              }
            : undefined
        }
      />
      <ClientForm open={editing} mode="edit" client={c} busy={editBusy} error={editError} onClose={() => setEditing(false)} onSubmit={(i) => void saveEdit(i)} />
      <DeleteClientDialog
        open={deleting}
        businessName={c.business_name}
        counts={preview.data?.counts ?? null}
        busy={deleteBusy}
        error={deleteError}
        onCancel={() => setDeleting(false)}
        onConfirm={() => void confirmDelete()}
      />
    </>
  );
}
