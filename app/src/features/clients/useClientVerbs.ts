// The writes both client screens share: retainer cells, a stage change and
// "Mark contacted". Each marks its target busy, refreshes what it moved, and
// a failure says so in a danger toast with the error's own sentence.
import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useToast } from '@/components/ui';
import { useSession } from '@/features/auth/session';
import {
  failureSentence,
  invalidateClients,
  invalidatePayments,
  markClientContacted,
  markPaid,
  markRetainerPaid,
  setClientStage,
  unmarkPaid,
  unmarkRetainerPaid,
  type Period,
} from '@/lib/data';
import type { ClientRow, ClientStage, PaymentRow } from '@/lib/supabase';
import { retainerCellAction } from './retainerCells';
import { retainerCellKey } from './RetainersPanel';

export const messageOf = failureSentence;

export function useClientVerbs(onClientChanged?: (clientId: string) => Promise<unknown>) {
  const { client } = useSession();
  const qc = useQueryClient();
  const { toast } = useToast();
  const [busyClientId, setBusyClientId] = useState<string | null>(null);
  const [busyRetainerKey, setBusyRetainerKey] = useState<string | null>(null);

  const runForClient = async (target: ClientRow, title: string, write: () => Promise<unknown>) => {
    setBusyClientId(target.id);
    try {
      await write();
      await (onClientChanged ? onClientChanged(target.id) : invalidateClients(qc));
    } catch (err) {
      toast({ title, description: messageOf(err), tone: 'danger' });
    } finally {
      setBusyClientId(null);
    }
  };

  const runForCell = async (target: ClientRow, period: Period, title: string, write: () => Promise<unknown>) => {
    setBusyRetainerKey(retainerCellKey(target.id, period));
    try {
      await write();
      await invalidatePayments(qc);
    } catch (err) {
      toast({ title, description: messageOf(err), tone: 'danger' });
    } finally {
      setBusyRetainerKey(null);
    }
  };

  return {
    busyClientId,
    busyRetainerKey,
    changeStage: (target: ClientRow, stage: ClientStage) =>
      runForClient(target, 'The stage did not change', () => setClientStage(client, target.id, stage)),
    markContacted: (target: ClientRow) =>
      runForClient(target, 'That contact was not logged', () => markClientContacted(client, target.id)),
    /** `ledger` is the stored ledger the grid was drawn from. */
    markRetainer: (target: ClientRow, period: Period, ledger: readonly PaymentRow[]) =>
      runForCell(target, period, 'That month was not marked paid', () => {
        const action = retainerCellAction(target.id, period, ledger, 'mark');
        if (action.kind === 'mark_paid') return markPaid(client, action.paymentId);
        return markRetainerPaid(client, target.id, period, target.monthly_retainer ?? 0, { currency: target.currency });
      }),
    unmarkRetainer: (target: ClientRow, period: Period, ledger: readonly PaymentRow[]) =>
      runForCell(target, period, 'That month was not unmarked', () => {
        const action = retainerCellAction(target.id, period, ledger, 'unmark');
        if (action.kind === 'unmark_paid') return unmarkPaid(client, action.paymentId);
        return unmarkRetainerPaid(client, target.id, period);
      }),
  };
}
