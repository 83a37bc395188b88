// The Commercial tab's money half: this build's change orders and ledger.
import { useMemo } from 'react';
import type { UseQueryResult } from '@tanstack/react-query';
import { readGate } from '@/components/layout/readGate';
import { useRole } from '@/features/auth/session';
import { ChangeOrdersSection } from '@/features/changeOrders/ChangeOrdersSection';
import { MoneyPanel } from '@/features/clients/MoneyPanel';
import { useLedgerVerbs } from '@/features/clients/useLedgerVerbs';
import { DEFAULT_CURRENCY, withDerivedDueDates } from '@/lib/data';
import { formatMoney } from '@/lib/money';
import { ledgerLine } from '@/lib/money/ledger';
import { can } from '@/lib/roles';
import type { ClientRow, PaymentRow, ProjectRow, StageTransitionRow, StudioCurrency } from '@/lib/supabase';

export const CHANGE_ORDERS_EMPTY_TEXT =
  'Scope changes on this build get quoted here. The client screen shows them rolled up with the rest of this client’s.';
export const BUILD_LEDGER_EMPTY_TEXT =
  'Signing this build’s client agreement opens the instalments its payment schedule names. A retainer month and an accepted change order land here too.';

/** "Contracted on the deal ₪12,000 + ₪800/mo": what the deal says, beside what the ledger holds. */
export function dealLine(project: Pick<ProjectRow, 'client_setup_price' | 'client_monthly_price' | 'currency'>): string {
  const currency = project.currency ?? DEFAULT_CURRENCY;
  const monthly = project.client_monthly_price;
  const recurring = monthly != null && monthly > 0 ? ` + ${formatMoney(monthly, currency)}/mo` : '';
  return `Contracted on the deal ${formatMoney(project.client_setup_price, currency)}${recurring}`;
}

export interface ProjectCommercialTabProps {
  project: ProjectRow;
  linkedClient: ClientRow | null;
  /** The build's ledger, read by the screen for the roles that keep money. */
  payments: UseQueryResult<readonly PaymentRow[]>;
  transitions: readonly StageTransitionRow[];
}

export function ProjectCommercialTab({ project, linkedClient, payments, transitions }: ProjectCommercialTabProps) {
  const role = useRole();
  const verbs = useLedgerVerbs();
  const now = useMemo(() => new Date(), [payments.dataUpdatedAt]); // eslint-disable-line react-hooks/exhaustive-deps
  const gate = readGate([payments], 'Reading this build’s ledger…');
  const rows = payments.data ?? [];
  return (
    <div className="flex flex-col gap-6">
      <ChangeOrdersSection
        id="project-change-orders"
        title="Change orders · this build"
        clientId={linkedClient?.id ?? ''}
        clientName={linkedClient?.business_name ?? project.client_name}
        clientContact={linkedClient?.contact_info ?? null}
        currency={linkedClient?.currency ?? (DEFAULT_CURRENCY as StudioCurrency)}
        projectId={project.id}
        projects={[project]}
        payments={rows}
        emptyDescription={CHANGE_ORDERS_EMPTY_TEXT}
      />
      {gate ?? (
        <MoneyPanel
          id="project-money"
          title="Money · this build"
          payments={withDerivedDueDates(rows, transitions)}
          now={now}
          busyPaymentId={verbs.busyPaymentId}
          onMarkInvoiced={(p, ref) => verbs.markInvoiced(p, ref)}
          onMarkPaid={verbs.markPaid}
          onUnmarkPaid={verbs.unmarkPaid}
          onWriteOff={verbs.writeOff}
          mayWriteOff={can(role, 'clients.delete')}
          emptyDescription={BUILD_LEDGER_EMPTY_TEXT}
          footnote={
            <p className="flex flex-wrap gap-x-4 gap-y-1 text-sm text-fg-muted">
              <span>{dealLine(project)}</span>
              <span>{ledgerLine(rows, project.currency ?? DEFAULT_CURRENCY)}</span>
            </p>
          }
        />
      )}
    </div>
  );
}
