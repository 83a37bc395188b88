import type { ReactNode } from 'react';
import { Link } from '@tanstack/react-router';
import { Panel } from '@/components/layout';
import { MONO_LABEL } from '@/components/ui';
import { cn } from '@/lib/cn';
import { NO_VALUE, plural } from '@/lib/format';
import { formatHours, formatUsd, type ReworkSummary } from '@/lib/economics';
import { isPipelineStage, STAGE_NAMES } from '@/lib/gates';
import { CostPanel } from './CostPanel';
import type { ProjectEconomicsDetail } from './derive';
import { QualityPanel } from './QualityPanel';
import { TempoPanel } from './TempoPanel';
import { VolumePanel } from './VolumePanel';

function stageMeta(stage: number): string {
  return isPipelineStage(stage) ? `STAGE ${stage} · ${STAGE_NAMES[stage].toUpperCase()}` : `Stage ${stage}`;
}

/** The status in capitals for a project that is not active ("ON HOLD"), else nothing. */
export function statusScan(status: ProjectEconomicsDetail['project']['status']): string | null {
  return status === 'active' ? null : status.replaceAll('_', ' ').toUpperCase();
}

/** The card's one-line QA state. */
export function qaScan(rework: ReworkSummary): string {
  if (rework.runCount === 0) return 'no QA yet';
  if (rework.roundsToZeroBlockers === null) return `${rework.runCount} ${plural(rework.runCount, 'QA run')}, not at zero`;
  return `${rework.roundsToZeroBlockers} ${plural(rework.roundsToZeroBlockers, 'round')} to zero`;
}

export function ProjectEconomicsCard({ detail, collector }: { detail: ProjectEconomicsDetail; collector?: ReactNode }) {
  const { project, economics } = detail;
  const reported = economics.sessions.rowCount > 0;
  const scan = [
    statusScan(project.status),
    reported ? formatUsd(economics.sessions.costUsd) : NO_VALUE,
    reported ? `${formatHours(economics.sessions.claudeSeconds)} Claude` : NO_VALUE,
    qaScan(economics.rework),
  ].filter((part): part is string => part !== null);
  return (
    <Panel title={project.name} meta={stageMeta(project.stage)} aria-label={project.name}>
      <p className="mb-3 flex flex-wrap gap-x-2 text-sm text-fg-muted">
        <Link to="/projects/$projectId" params={{ projectId: project.id }} className="text-fg underline">
          Open project
        </Link>
        {scan.map((part, i) => (
          <span key={i}>· {part}</span>
        ))}
      </p>
      <div className="grid gap-3 md:grid-cols-2">
        <CostPanel sessions={economics.sessions} />
        <TempoPanel projectId={project.id} cycle={economics.cycle} deadline={detail.deadline} />
        <QualityPanel projectId={project.id} rework={economics.rework} bounces={economics.cycle.bounces} />
        <VolumePanel />
      </div>
      {collector !== undefined && (
        <section className="mt-4 flex flex-col gap-2" aria-label="Session collector">
          <h4 className={cn(MONO_LABEL, 'text-fg-muted')}>Session collector</h4>
          {collector}
        </section>
      )}
    </Panel>
  );
}
