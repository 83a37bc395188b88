import { Panel } from '@/components/layout/Panel';
import { EmptyState } from '@/components/ui/EmptyState';
import { MONO_LABEL, MONO_NUM, TRANSITION } from '@/components/ui/variants';
import { AgreementChipBadge } from '@/features/pipeline/AgreementChipBadge';
import type { AgreementChip } from '@/features/pipeline/board';
import { EvidenceSummarySlot } from '@/features/pipeline/EvidenceSummarySlot';
import { daysInStageTitle, hashHref, isStalled, stageLabel } from '@/features/pipeline/model';
import { cn } from '@/lib/cn';
import { moneyChip } from '@/lib/money/ledger';
import type { InternalTestRow, PaymentRow, ProjectRow, QaReportRow, ReleaseHandoffRow } from '@/lib/supabase';

/** A build's latest evidence, each null when none is stored. */
export interface BuildEvidence {
  readonly internalTest: InternalTestRow | null;
  readonly qaReport: QaReportRow | null;
  readonly handoff: ReleaseHandoffRow | null;
}

export interface MyBuildsPanelProps {
  projects: readonly ProjectRow[];
  days: ReadonlyMap<string, number>;
  /** The ledger by project; absent for a role that does not read it. */
  payments?: ReadonlyMap<string, readonly PaymentRow[]>;
  /** Project id to its client-agreement chip; absent for a role that does not read contracts. */
  agreements?: ReadonlyMap<string, AgreementChip>;
  /** The latest evidence by project; given, no card reads its own and missing items show as absent. */
  evidence?: ReadonlyMap<string, BuildEvidence>;
  emptyDescription: string;
  /** Whether a build's client opens the client's page. */
  linkClients?: boolean;
}

export const NO_BUILDS_TITLE = 'No builds are yours right now';

const NO_PAYMENTS: readonly PaymentRow[] = [];

/** One build: its client and stage, the card-wide link, the chips and the days in stage. */
export function BuildCard({
  project,
  days,
  payments,
  agreement = null,
  evidence,
  linkClient,
}: {
  project: ProjectRow;
  days: number | null;
  payments?: readonly PaymentRow[];
  agreement?: AgreementChip | null;
  /** Handed in: shown as given, nothing read. Absent: the card reads the project's own. */
  evidence?: BuildEvidence;
  linkClient: boolean;
}) {
  // Per currency: a build ledgered in two currencies is never added into one figure.
  const money = moneyChip(payments);
  return (
    <li
      className={cn(
        'relative flex flex-col gap-2 rounded-lg border border-line bg-card p-3 shadow-sm hover:border-line-strong',
        'focus-within:outline-2 focus-within:outline-offset-2 focus-within:outline-(--focus-ring)',
        TRANSITION,
      )}
    >
      <span className={cn(MONO_LABEL, 'flex min-w-0 gap-1.5 text-fg-muted')}>
        {linkClient && project.client_id ? (
          <a href={hashHref(`/clients/${project.client_id}`)} className="relative z-10 truncate hover:text-fg focus-visible:outline-none">
            {project.client_name}
          </a>
        ) : (
          <span className="truncate">{project.client_name}</span>
        )}
        <span aria-hidden="true">·</span>
        <span className="shrink-0">{stageLabel(project.stage)}</span>
      </span>
      <a
        href={hashHref(`/projects/${project.id}`)}
        className="line-clamp-2 font-medium text-fg after:absolute after:inset-0 after:content-[''] focus-visible:outline-none"
      >
        {project.name}
      </a>
      <div className="flex flex-wrap items-center gap-1.5">
        {evidence ? <EvidenceSummarySlot compact showAbsent {...evidence} /> : <EvidenceSummarySlot projectId={project.id} compact />}
        {money && (
          <span title={money.title} className={cn(MONO_NUM, 'rounded-pill border border-line px-2 py-0.5 text-xs text-fg-muted')}>
            {money.text}
          </span>
        )}
        {agreement && <AgreementChipBadge chip={agreement} />}
        <span className="flex-1" />
        {days !== null && (
          <span title={daysInStageTitle(days)} className={cn(MONO_NUM, 'text-xs', isStalled(days) ? 'text-warn-text' : 'text-fg-muted')}>
            {days}d
          </span>
        )}
      </div>
    </li>
  );
}

const NO_EVIDENCE: BuildEvidence = { internalTest: null, qaReport: null, handoff: null };

export function MyBuildsPanel({ projects, days, payments, agreements, evidence, emptyDescription, linkClients = false }: MyBuildsPanelProps) {
  return (
    <Panel id="home-builds" aria-label="My builds" title="My builds" meta={String(projects.length)}>
      {projects.length === 0 ? (
        <EmptyState size="sm" title={NO_BUILDS_TITLE} description={emptyDescription} />
      ) : (
        <ul className="grid grid-cols-[repeat(auto-fill,minmax(16rem,1fr))] gap-3">
          {projects.map((p) => (
            <BuildCard
              key={p.id}
              project={p}
              days={days.get(p.id) ?? null}
              {...(payments ? { payments: payments.get(p.id) ?? NO_PAYMENTS } : {})}
              agreement={agreements?.get(p.id) ?? null}
              {...(evidence ? { evidence: evidence.get(p.id) ?? NO_EVIDENCE } : {})}
              linkClient={linkClients}
            />
          ))}
        </ul>
      )}
    </Panel>
  );
}
