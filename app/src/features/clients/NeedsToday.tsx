import { Panel } from '@/components/layout';
import { Button, EmptyState } from '@/components/ui';
import { formatMoney } from '@/lib/money';
import type { ClientRow } from '@/lib/supabase';
import { coldLeadSentence, launchSentence, needsTodayIsEmpty, type NeedsTodayResult } from './derive';
import { FLAG_SENTENCE } from './moneyLabels';

export interface NeedsTodayProps {
  result: NeedsTodayResult;
  clients: readonly ClientRow[];
  now: Date;
  onOpenClient: (clientId: string) => void;
  onMarkContacted?: (client: ClientRow) => void;
  busyClientId?: string | null;
}

export function NeedsToday({ result, clients, now, onOpenClient, onMarkContacted, busyClientId = null }: NeedsTodayProps) {
  const byId = new Map(clients.map((c) => [c.id, c]));
  const overdue = result.overdueLedger.filter((r) => byId.has(r.clientId));
  const name = (clientId: string) => (
    // A button centres its text; the name lines up with the reason under it.
    <button type="button" dir="auto" className="max-w-full text-start font-medium text-fg hover:underline" onClick={() => onOpenClient(clientId)}>
      {byId.get(clientId)?.business_name}
    </button>
  );
  return (
    <Panel id="clients-needs" title="Needs attention">
      {needsTodayIsEmpty(result) ? (
        <EmptyState size="sm" title="Nothing needs attention" description="Overdue money, cold leads and near launches show up here the moment one exists." />
      ) : (
        <div className="grid gap-4 md:grid-cols-3">
          {overdue.length > 0 && (
            <section aria-label="Overdue">
              <h3 className="text-sm font-medium text-fg-muted">Overdue · {overdue.length}</h3>
              <ul className="flex flex-col gap-2">
                {overdue.map((r) => (
                  <li key={r.key} className="flex flex-col items-start text-sm">
                    {name(r.clientId)}
                    <span className="text-fg-muted">
                      {formatMoney(r.payment.amount, r.payment.currency)} — {r.days} {r.days === 1 ? 'day' : 'days'} overdue.
                      {r.flag !== 'none' && ` ${FLAG_SENTENCE[r.flag]}`}
                    </span>
                  </li>
                ))}
              </ul>
            </section>
          )}
          {result.coldLeads.length > 0 && (
            <section aria-label="Cold leads">
              <h3 className="text-sm font-medium text-fg-muted">Cold leads · {result.coldLeads.length}</h3>
              <ul className="flex flex-col gap-2">
                {result.coldLeads.map((c) => (
                  <li key={c.id} className="flex flex-col items-start text-sm">
                    {name(c.id)}
                    <span className="text-fg-muted">{coldLeadSentence(c, now)}</span>
                    {onMarkContacted && (
                      <Button size="sm" variant="ghost" disabled={busyClientId === c.id} onClick={() => onMarkContacted(c)}>
                        Mark contacted
                      </Button>
                    )}
                  </li>
                ))}
              </ul>
            </section>
          )}
          {result.upcomingLaunches.length > 0 && (
            <section aria-label="Near launch">
              <h3 className="text-sm font-medium text-fg-muted">Near launch · {result.upcomingLaunches.length}</h3>
              <ul className="flex flex-col gap-2">
                {result.upcomingLaunches.map((c) => (
                  <li key={c.id} className="flex flex-col items-start text-sm">
                    {name(c.id)}
                    <span className="text-fg-muted">{launchSentence(c.target_launch_date ?? '', now)}</span>
                  </li>
                ))}
              </ul>
            </section>
          )}
        </div>
      )}
    </Panel>
  );
}
