// The money panel's verbs, shared by the client screen and the project
// screen: each marks its row busy, refreshes the ledger, and says a failure
// in a danger toast. A derived retainer is made real first by `materialise`.
import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useToast } from '@/components/ui';
import { useSession } from '@/features/auth/session';
import { invalidatePayments, markInvoiced, markPaid, unmarkPaid, writeOff } from '@/lib/data';
import type { PaymentRow } from '@/lib/supabase';
import { messageOf } from './useClientVerbs';

export function useLedgerVerbs(materialise: (payment: PaymentRow) => Promise<string> = async (p) => p.id) {
  const { client } = useSession();
  const qc = useQueryClient();
  const { toast } = useToast();
  const [busyPaymentId, setBusyPaymentId] = useState<string | null>(null);
  const run = (payment: PaymentRow, write: (id: string) => Promise<unknown>, makeReal = true) => {
    setBusyPaymentId(payment.id);
    void (async () => {
      try {
        await write(makeReal ? await materialise(payment) : payment.id);
        await invalidatePayments(qc);
      } catch (err) {
        toast({ title: 'That payment did not move', description: messageOf(err), tone: 'danger' });
      } finally {
        setBusyPaymentId(null);
      }
    })();
  };
  return {
    busyPaymentId,
    markInvoiced: (p: PaymentRow, ref: string) => run(p, (id) => markInvoiced(client, id, ref)),
    markPaid: (p: PaymentRow) => run(p, (id) => markPaid(client, id)),
    unmarkPaid: (p: PaymentRow) => run(p, (id) => unmarkPaid(client, id), false),
    writeOff: (p: PaymentRow) => run(p, (id) => writeOff(client, id)),
  };
}
