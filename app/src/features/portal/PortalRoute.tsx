// /portal: the state of the work a partner referred, what each referral is
// worth to them, and the contracts they signed. No writes.
import { useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { PageHeader } from '@/components/layout/PageHeader';
import { Panel } from '@/components/layout/Panel';
import { readGate } from '@/components/layout/readGate';
import { StatRow, StatTile } from '@/components/layout/StatTile';
import { Badge } from '@/components/ui/Badge';
import { EmptyState } from '@/components/ui/EmptyState';
import { PAGE_STACK } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { displayDay } from '@/features/agreements/model';
import { greetingFor } from '@/features/pipeline/board';
import { listAgreementsForCounterparty } from '@/lib/data/agreements';
import { dataKeys } from '@/lib/data/keys';
import { listPartnerProjects } from '@/lib/data/partner';
import { NO_VALUE } from '@/lib/format';
import {
  activityLine,
  cutBasis,
  formatDay,
  formatMoney,
  lastUpdateLine,
  partnerCut,
  portalRollup,
  stageProgress,
  type CurrencyTotals,
} from '@/lib/portal/derive';
import { can } from '@/lib/roles';
import type { PartnerProjectStatsRow } from '@/lib/supabase';

const NOT_AGREED = 'not agreed yet';
/** "22 Jun 2026", read off the timestamp's text; a missing or unreadable one is the dash. */
export function signedDay(iso: string | null): string {
  return (iso === null ? null : displayDay(iso)) ?? NO_VALUE;
}

function moneyLine(totals: readonly CurrencyTotals[], pick: (t: CurrencyTotals) => number): string {
  const parts = totals.filter((t) => pick(t) > 0).map((t) => formatMoney(pick(t), t.currency));
  return parts.length === 0 ? NO_VALUE : parts.join(' · ');
}

export function PortalSummary({ rows }: { rows: readonly PartnerProjectStatsRow[] }) {
  const rollup = portalRollup(rows);
  return (
    <StatRow>
      <StatTile label="Clients referred" value={rollup.referred} />
      <StatTile label="Active · launched" value={`${rollup.active} · ${rollup.launched}`} />
      <StatTile label="Total setup value" value={moneyLine(rollup.totals, (t) => t.setupValue)} />
      <StatTile label="Earned" value={moneyLine(rollup.totals, (t) => t.earned)} />
      <StatTile label="Pending" value={moneyLine(rollup.totals, (t) => t.pending)} />
    </StatRow>
  );
}

export function PortalProjectCard({ row }: { row: PartnerProjectStatsRow }) {
  const progress = stageProgress(row.stage);
  const cut = partnerCut(row);
  const basis = cutBasis(row);
  return (
    <Panel>
      <div className="flex flex-col gap-3">
        <div className="flex items-start justify-between gap-2">
          <div>
            <p className="text-sm text-fg-muted">{row.client_name}</p>
            <p className="font-medium">{row.name}</p>
          </div>
          {row.status !== 'active' && <Badge tone={row.status === 'archived' ? 'danger' : 'warn'}>{row.status.replace(/_/g, ' ')}</Badge>}
        </div>
        <div className="flex items-center justify-between text-sm">
          <span>{progress.label}</span>
          <span className="font-mono">{progress.percent}%</span>
        </div>
        <div className="h-1.5 rounded-pill bg-sunken" aria-hidden="true">
          <div className="h-1.5 rounded-pill bg-accent-text" style={{ width: `${progress.percent}%` }} />
        </div>
        <p className="text-sm text-fg-muted">{activityLine(row)}</p>
        <dl className="grid grid-cols-3 gap-2 text-sm">
          <div>
            <dt className="text-fg-muted">Deadline</dt>
            <dd>{row.deadline ? formatDay(row.deadline) : NO_VALUE}</dd>
          </div>
          <div>
            <dt className="text-fg-muted">Setup price</dt>
            <dd>{row.client_setup_price != null ? formatMoney(row.client_setup_price, row.currency) : NOT_AGREED}</dd>
          </div>
          <div>
            <dt className="text-fg-muted">Your cut</dt>
            <dd>{cut !== null ? formatMoney(cut, row.currency) : NOT_AGREED}</dd>
            {basis && <dd className="text-xs text-fg-muted">{basis}</dd>}
          </div>
        </dl>
        <p className="text-xs text-fg-muted">{lastUpdateLine(row)}</p>
      </div>
    </Panel>
  );
}

export function PortalEmpty() {
  return (
    <EmptyState
      title="No referrals on file"
      description="When the studio records a project you referred, it appears here — its progress through the build, the setup price agreed, and what the referral is worth to you."
    />
  );
}

export function PortalReferrals({ rows }: { rows: readonly PartnerProjectStatsRow[] }) {
  if (rows.length === 0) return <PortalEmpty />;
  return (
    <div className="flex flex-col gap-4">
      <PortalSummary rows={rows} />
      <div className="grid gap-4 md:grid-cols-2">
        {rows.map((row) => (
          <PortalProjectCard key={row.id} row={row} />
        ))}
      </div>
    </div>
  );
}

export function PortalAgreementPanel({ profileId }: { profileId: string }) {
  const { client } = useSession();
  const contracts = useQuery({
    queryKey: dataKeys.agreements.forCounterparty(profileId),
    queryFn: () => listAgreementsForCounterparty(client, profileId),
  });
  const signed = (contracts.data ?? []).filter((bundle) => bundle.agreement.status === 'signed');
  if (signed.length === 0) return null;
  return (
    <Panel title="Your agreement">
      <ul className="flex flex-col gap-3">
        {signed.map(({ agreement }) => (
          <li key={agreement.id}>
            <p className="font-medium">{agreement.project_name}</p>
            <p className="text-sm text-fg-muted">
              Signed {signedDay(agreement.signed_at)} · version {agreement.version}
            </p>
          </li>
        ))}
      </ul>
      <p className="mt-3 text-sm text-fg-muted">This is the contract you signed with Tolvaran — the record, not a live document.</p>
    </Panel>
  );
}

export function PortalRoute() {
  const { client, session } = useSession();
  const role = session?.profile.role ?? null;
  const allowed = can(role, 'portal.view');
  const projects = useQuery({ queryKey: dataKeys.partner.projects(), queryFn: () => listPartnerProjects(client), enabled: allowed });
  const now = useMemo(() => new Date(), []);
  if (!allowed || !session) return null;
  const rows = projects.data ?? [];
  const rollup = portalRollup(rows);
  const first = session.profile.display_name.trim().split(/\s+/)[0] ?? '';
  const greeting = greetingFor(now);
  const reading = projects.data === undefined;
  return (
    <div className={PAGE_STACK}>
      <PageHeader
        eyebrow="Tolvaran"
        title={first === '' ? `${greeting}.` : `${greeting}, ${first}.`}
        stats={
          <StatRow>
            <StatTile label="Projects" hint="Referred so far" value={reading ? NO_VALUE : rollup.referred} />
            <StatTile label="In build" hint="Active, not yet live" value={reading ? NO_VALUE : rollup.active} />
            <StatTile label="Live" hint="Shipped and running" value={reading ? NO_VALUE : rollup.launched} />
          </StatRow>
        }
      />
      {readGate([projects], 'Reading your referrals…') ?? <PortalReferrals rows={rows} />}
      <PortalAgreementPanel profileId={session.profile.id} />
      <p className="text-sm text-fg-muted">
        This portal reads the state of the work you referred — its progress, the setup price and your commission on it. The studio's internals are not part of it.
      </p>
    </div>
  );
}
