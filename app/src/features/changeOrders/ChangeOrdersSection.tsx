// The wired change-order section: mounted on a client's screen (all its
// orders) and on a project's (one build's). Reads, verdicts, verbs, and the
// one ledger row an acceptance raises.
import { useState } from 'react';
import { useQueries, useQuery, useQueryClient } from '@tanstack/react-query';
import { useToast } from '@/components/ui';
import { useSession } from '@/features/auth/session';
import { pickClientFiles, uploadClientFile } from '@/features/clients/files';
import {
  acceptanceNoteText,
  acceptBySignature,
  attachAgreement,
  attachBriefAmendment,
  buildRateMap,
  cancelChangeOrder,
  changeOrderContractTitle,
  changeOrderDueDate,
  createChangeOrder,
  createContract,
  createPayment,
  dataKeys,
  declineChangeOrder,
  failureSentence,
  invalidateChangeOrders,
  invalidateContracts,
  invalidatePayments,
  listAmendments,
  listChangeOrders,
  listContracts,
  listExchangeRates,
  markDelivered,
  quoteChangeOrder,
  recordAcceptance,
  requiresSignature,
  type ChangeOrderInput,
} from '@/lib/data';
import type { ChangeOrderRow, PaymentRow, ProjectRow, StudioCurrency } from '@/lib/supabase';
import { ChangeOrderDialog } from './ChangeOrderDialog';
import { ChangeOrdersPanel, type ChangeOrderView } from './ChangeOrdersPanel';
import { RecordAcceptanceDialog } from './RecordAcceptanceDialog';

export interface ChangeOrdersSectionProps {
  clientId: string;
  clientName: string;
  clientContact: string | null;
  currency: StudioCurrency;
  /** A build's id: the section shows that build's orders only. */
  projectId?: string | null;
  projects: readonly Pick<ProjectRow, 'id' | 'name'>[];
  /** The ledger the screen already holds. */
  payments: readonly PaymentRow[];
  id?: string;
  title?: string;
  emptyDescription?: string;
}

const EMPTY: readonly never[] = [];
const messageOf = failureSentence;

export function ChangeOrdersSection(props: ChangeOrdersSectionProps) {
  const { client } = useSession();
  const qc = useQueryClient();
  const { toast } = useToast();
  const filter = props.projectId ? { projectId: props.projectId } : { clientId: props.clientId };
  const orders = useQuery({ queryKey: dataKeys.changeOrders.list(filter), queryFn: () => listChangeOrders(client, filter) });
  const addOns = useQuery({ queryKey: dataKeys.reference.addOns(), queryFn: () => client.db.listPricingAddOns() });
  const rates = useQuery({ queryKey: dataKeys.costs.rates(), queryFn: () => listExchangeRates(client) });
  const contracts = useQuery({ queryKey: dataKeys.agreements.contracts('client'), queryFn: () => listContracts(client, 'client') });
  const builds = [...new Set((orders.data ?? EMPTY).map((o) => o.project_id).filter((p): p is string => p !== null))];
  const amendments = useQueries({
    queries: builds.map((projectId) => ({ queryKey: dataKeys.briefs.amendments(projectId), queryFn: () => listAmendments(client, projectId) })),
  });
  const [busyOrderId, setBusyOrderId] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [createBusy, setCreateBusy] = useState(false);
  const [createError, setCreateError] = useState<string | null>(null);
  const [accepting, setAccepting] = useState<ChangeOrderRow | null>(null);
  const [acceptBusy, setAcceptBusy] = useState(false);
  const [acceptError, setAcceptError] = useState<string | null>(null);
  const [attachment, setAttachment] = useState<string | null>(null);

  const map = buildRateMap(rates.data);
  const agreementStatus = new Map((contracts.data ?? EMPTY).map((b) => [b.agreement.id, b.agreement.status]));
  const amendmentsOf = new Map(builds.map((b, i) => [b, amendments[i]?.data ?? EMPTY]));
  const named = new Set(props.payments.map((p) => p.change_order_id).filter((id): id is string => id != null));
  const views: ChangeOrderView[] = (orders.data ?? EMPTY).map((order) => ({
    order,
    signature: requiresSignature(order, map),
    agreementStatus: order.agreement_id ? (agreementStatus.get(order.agreement_id) ?? null) : null,
    amendments: order.project_id ? (amendmentsOf.get(order.project_id) ?? EMPTY) : EMPTY,
    invoiced: named.has(order.id),
  }));

  const refresh = () => Promise.all([invalidateChangeOrders(qc), invalidatePayments(qc)]);

  // Exactly one planned ledger row after an acceptance, and none when the screen's ledger already names the order.
  const raiseLedgerRow = async (order: ChangeOrderRow) => {
    if (named.has(order.id)) return;
    await createPayment(client, {
      client_id: order.client_id,
      project_id: order.project_id,
      change_order_id: order.id,
      kind: 'change_order',
      description: order.title,
      amount: order.quoted_amount,
      currency: order.currency,
      due_date: changeOrderDueDate(order),
    });
  };

  const run = (order: ChangeOrderRow, failTitle: string, write: () => Promise<unknown>) => {
    setBusyOrderId(order.id);
    void (async () => {
      try {
        await write();
        await refresh();
      } catch (err) {
        toast({ title: failTitle, description: messageOf(err), tone: 'danger' });
      } finally {
        setBusyOrderId(null);
      }
    })();
  };

  const sendForSignature = (order: ChangeOrderRow) => {
    const contact = props.clientContact?.trim() ?? '';
    if (contact === '') {
      toast({
        title: 'No contact to send it to',
        description:
          'The signing rail delivers a one-time code to a phone or an email. Add one on this client before sending a change order for signature.',
        tone: 'warn',
      });
      return;
    }
    run(order, 'That contract was not drafted', async () => {
      const agreement = await createContract(client, {
        subjectKind: 'client',
        title: changeOrderContractTitle(order.title),
        counterpartyName: props.clientName,
        counterpartyContact: contact,
        counterpartyClientId: order.client_id,
      });
      await attachAgreement(client, order.id, agreement.id);
      await invalidateContracts(qc);
      toast({
        title: 'Drafted on the signing rail',
        description: 'Attach the one-page PDF on Contracts and send it. When it comes back signed, this row accepts.',
        tone: 'ok',
      });
    });
  };

  const create = async (input: ChangeOrderInput, { quote }: { quote: boolean }) => {
    setCreateBusy(true);
    setCreateError(null);
    try {
      const order = await createChangeOrder(client, input);
      if (quote) await quoteChangeOrder(client, order.id);
      await refresh();
      setCreating(false);
    } catch (err) {
      setCreateError(messageOf(err, 'That change order could not be raised.'));
    } finally {
      setCreateBusy(false);
    }
  };

  const pickScreenshot = async () => {
    const picked = await pickClientFiles();
    if (!picked.ok) {
      if (!picked.cancelled) setAcceptError(picked.error);
      return;
    }
    const [file] = picked.files;
    if (!file) return;
    try {
      await uploadClientFile(client, props.clientId, file);
      await qc.invalidateQueries({ queryKey: dataKeys.clients.files(props.clientId) });
      setAttachment(file.name);
    } catch (err) {
      setAcceptError(messageOf(err, 'That file could not be attached.'));
    }
  };

  const submitAcceptance = async ({ note }: { note: string }) => {
    if (!accepting) return;
    setAcceptBusy(true);
    setAcceptError(null);
    try {
      const text = acceptanceNoteText(note, attachment);
      const accepted = await recordAcceptance(client, accepting, text, map);
      await raiseLedgerRow(accepted);
      await refresh();
      setAccepting(null);
    } catch (err) {
      setAcceptError(messageOf(err, 'That acceptance could not be recorded.'));
    } finally {
      setAcceptBusy(false);
    }
  };

  const moved = 'That change order did not move';
  return (
    <>
      <ChangeOrdersPanel
        rows={views}
        id={props.id}
        title={props.title}
        busyOrderId={busyOrderId}
        emptyDescription={props.emptyDescription}
        onCreate={() => {
          setCreateError(null);
          setCreating(true);
        }}
        onQuote={(o) => run(o, 'That quote did not go out', () => quoteChangeOrder(client, o.id))}
        onSendForSignature={sendForSignature}
        onRecordAcceptance={(o) => {
          setAcceptError(null);
          setAttachment(null);
          setAccepting(o);
        }}
        onAcceptBySignature={(o) =>
          run(o, 'That acceptance did not land', async () => {
            const accepted = await acceptBySignature(client, o.id, o.agreement_id ?? '');
            await raiseLedgerRow(accepted);
          })
        }
        onDecline={(o) => run(o, moved, () => declineChangeOrder(client, o.id))}
        onCancel={(o) => run(o, moved, () => cancelChangeOrder(client, o.id))}
        onMarkDelivered={(o) => run(o, moved, () => markDelivered(client, o.id))}
        onAttachAmendment={(o, amendmentId) => run(o, 'That amendment was not linked', () => attachBriefAmendment(client, o.id, amendmentId))}
      />
      <ChangeOrderDialog
        open={creating}
        clientId={props.clientId}
        projects={props.projects}
        lockedProjectId={props.projectId ?? null}
        addOns={addOns.data ?? EMPTY}
        rates={map}
        currency={props.currency}
        busy={createBusy}
        error={createError}
        onClose={() => setCreating(false)}
        onSubmit={(input, options) => void create(input, options)}
      />
      <RecordAcceptanceDialog
        open={accepting !== null}
        order={accepting}
        busy={acceptBusy}
        error={acceptError}
        attachment={attachment}
        onPickFile={() => void pickScreenshot()}
        onClose={() => setAccepting(null)}
        onSubmit={(input) => void submitAcceptance(input)}
      />
    </>
  );
}
