// The Commercial tab's money half: this build's change orders and ledger.
import { useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Panel } from '@/components/layout/Panel';
import { readGate } from '@/components/layout/readGate';
import { EmptyState } from '@/components/ui/EmptyState';
import { useRole, useSession } from '@/features/auth/session';
import { ChangeOrdersSection } from '@/features/changeOrders/ChangeOrdersSection';
import { MoneyPanel } from '@/features/clients/MoneyPanel';
import { useLedgerVerbs } from '@/features/clients/useLedgerVerbs';
import { dataKeys, listPayments, listTransitions, withDerivedDueDates } from '@/lib/data';
import { can } from '@/lib/roles';
import type { ClientRow, ProjectRow } from '@/lib/supabase';

export function ProjectCommercialTab({ project, linkedClient }: { project: ProjectRow; linkedClient: ClientRow | null }) {
  const { client } = useSession();
  const role = useRole();
  const filter = { projectId: project.id };
  const payments = useQuery({ queryKey: dataKeys.payments.list(filter), queryFn: () => listPayments(client, filter) });
  // The build's moves date its triggered instalments, as every other money screen reads them.
  const transitions = useQuery({ queryKey: dataKeys.stage.transitions(project.id), queryFn: () => listTransitions(client, project.id) });
  const verbs = useLedgerVerbs();
  const now = useMemo(() => new Date(), [payments.dataUpdatedAt]); // eslint-disable-line react-hooks/exhaustive-deps
  const gate = readGate([payments], 'Reading this build’s ledger…');
  return (
    <div className="flex flex-col gap-6">
      {linkedClient ? (
        <ChangeOrdersSection
          id="project-change-orders"
          title="Change orders · this build"
          clientId={linkedClient.id}
          clientName={linkedClient.business_name}
          clientContact={linkedClient.contact_info}
          currency={linkedClient.currency}
          projectId={project.id}
          projects={[project]}
          payments={payments.data ?? []}
        />
      ) : (
        <Panel id="project-change-orders" title="Change orders · this build">
          <EmptyState
            size="sm"
            title="No client row linked"
            description="A change order belongs to a client. Pick this build's client in the header's Client control, then raise it here."
          />
        </Panel>
      )}
      {gate ?? (
        <MoneyPanel
          id="project-money"
          title="Money · this build"
          payments={withDerivedDueDates(payments.data ?? [], transitions.data ?? [])}
          now={now}
          busyPaymentId={verbs.busyPaymentId}
          onMarkInvoiced={(p, ref) => verbs.markInvoiced(p, ref)}
          onMarkPaid={verbs.markPaid}
          onUnmarkPaid={verbs.unmarkPaid}
          onWriteOff={verbs.writeOff}
          mayWriteOff={can(role, 'clients.delete')}
        />
      )}
    </div>
  );
}
