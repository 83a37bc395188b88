// The Economics screen: what the studio's builds cost, derived from the
// pipeline's own records against one instant frozen per mount.
import { useMemo, useState, type ReactNode } from 'react';
import { Gauge } from 'lucide-react';
import { PageHeader, Panel, StatRow, StatTile, panelMuted, readGate } from '@/components/layout';
import { EmptyState, HERO_NUM, MONO_LABEL } from '@/components/ui';
import { useRole } from '@/features/auth/session';
import { cn } from '@/lib/cn';
import { NO_VALUE, plural } from '@/lib/format';
import { formatHours, formatUsd, HONEST_LIMITS } from '@/lib/economics';
import { can } from '@/lib/roles';
import type { AppRoleName } from '@/lib/supabase';
import { SessionCollector } from './collector/SessionCollector';
import { assembleEconomics, economicsHeaderStats, type WorkspaceEconomics } from './derive';
import { ProjectEconomicsCard } from './ProjectEconomicsCard';
import { RollupHeader } from './RollupHeader';
import { useWorkspaceEconomics } from './useWorkspaceEconomics';

export function HonestLimits() {
  return (
    <footer className="flex flex-col gap-2 border-t border-line pt-4">
      <h3 className={cn(MONO_LABEL, 'text-fg-muted')}>What these numbers honestly are</h3>
      <ul className="flex list-disc flex-col gap-1 pl-5 text-sm text-fg-muted">
        {HONEST_LIMITS.map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
    </footer>
  );
}

export interface EconomicsScreenViewProps {
  role: AppRoleName | null;
  data: WorkspaceEconomics;
  now: Date;
  collectorFor?: (projectId: string) => ReactNode;
}

export function EconomicsScreenView({ role, data, now, collectorFor }: EconomicsScreenViewProps) {
  if (!can(role, 'economics.view')) return null;
  const stats = economicsHeaderStats(data, now);
  const { rollup } = data;
  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        eyebrow="Economics"
        title="Margin and burn"
        stats={
          <StatRow>
            <StatTile label="Projects" value={stats.projectCount} hint="On the ledger" wrapHint />
            <StatTile label="Sessions logged" value={stats.sessionsLogged} hint="Reported windows, all projects" wrapHint />
            <StatTile
              label="Rework rate"
              value={stats.reworkRate === null ? NO_VALUE : `${stats.reworkRate}%`}
              tone={(stats.reworkRate ?? 0) > 0 ? 'warn' : 'neutral'}
              hint="Projects with at least one bounce"
              wrapHint
            />
            <StatTile
              label="Retainers at risk"
              value={stats.retainersAtRisk}
              tone={stats.retainersAtRisk > 0 ? 'warn' : 'neutral'}
              hint={stats.retainersAtRisk > 0 ? 'Billed monthly, on hold' : 'No billed project is on hold'}
              wrapHint
            />
          </StatRow>
        }
      />
      {data.projects.length === 0 ? (
        <EmptyState
          icon={Gauge}
          title="Nothing to measure yet"
          description="Economics is derived from the pipeline's own records — transitions, QA runs, briefs and session metrics. Create a project on the board and the numbers begin themselves."
        />
      ) : (
        <>
          <div className="grid gap-4 lg:grid-cols-[2fr_1fr]">
            <Panel id="economics-rollup" title="Rollup">
              <RollupHeader rollup={rollup} />
            </Panel>
            <Panel id="economics-burn" title="Workspace burn" tone="accent">
              <div className={cn(MONO_LABEL, panelMuted('accent'))}>Estimated AI cost, to date</div>
              <div className={cn(HERO_NUM, 'mt-2 text-display leading-none')}>{formatUsd(rollup.totalCostUsd)}</div>
              <p className={cn('mt-2 text-sm', panelMuted('accent'))}>
                {[
                  `Across ${rollup.projectCount} ${plural(rollup.projectCount, 'project')}`,
                  `${formatHours(rollup.totalClaudeSeconds)} Claude`,
                  `${formatHours(rollup.totalHumanSeconds)} human`,
                ].join(' · ')}
              </p>
            </Panel>
          </div>
          <div className="grid gap-4 xl:grid-cols-2">
            {data.projects.map((detail) => (
              <ProjectEconomicsCard key={detail.project.id} detail={detail} collector={collectorFor?.(detail.project.id)} />
            ))}
          </div>
        </>
      )}
      <HonestLimits />
    </div>
  );
}

const collectorFor = (projectId: string) => <SessionCollector projectId={projectId} />;

export function EconomicsRoute() {
  const role = useRole();
  const allowed = can(role, 'economics.view');
  const read = useWorkspaceEconomics(allowed);
  const [now] = useState(() => new Date());
  const data = useMemo(() => (read.inputs ? assembleEconomics(read.inputs, now) : null), [read.inputs, now]);
  if (!allowed) return null;
  const gate = readGate([read], 'Reading the ledger…');
  if (gate || data === null) return gate;
  return <EconomicsScreenView role={role} data={data} now={now} collectorFor={collectorFor} />;
}
