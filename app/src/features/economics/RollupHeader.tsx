// The workspace roll-up: four statistics, each saying how many projects fed
// it, then the plain sums of everything reported so far.
import { cn } from '@/lib/cn';
import { HERO_NUM, MONO_LABEL } from '@/components/ui';
import { NO_VALUE, plural } from '@/lib/format';
import { DAY_MS, formatHours, formatTokens, formatUsd, type Stat, type WorkspaceRollup } from '@/lib/economics';

export interface StatTileProps {
  label: string;
  /** The statistic, formatted; only read when the stat has values. */
  value: string;
  /** Which statistic the value is. */
  of: 'median' | 'mean';
  stat: Stat;
  range?: string;
}

export function StatTile({ label, value, of, stat, range }: StatTileProps) {
  const empty = stat.count === 0;
  return (
    <div className="flex min-w-0 flex-col gap-1 rounded-md border border-line bg-sunken px-3 py-2">
      <div className={cn(MONO_LABEL, 'text-fg-muted')}>{label}</div>
      <div className={cn(HERO_NUM, 'text-xl leading-none text-fg')}>{empty ? NO_VALUE : value}</div>
      <div className="text-xs text-fg-muted">
        {empty
          ? 'no projects qualify yet'
          : `${of} of ${stat.count} ${plural(stat.count, 'project')}${range !== undefined ? ` · ${range}` : ''}`}
      </div>
    </div>
  );
}

function days(ms: number | null): string {
  if (ms === null) return NO_VALUE;
  const d = ms / DAY_MS;
  return `${d < 10 ? d.toFixed(1) : Math.round(d)} d`;
}

function rounds(value: number | null): string {
  if (value === null) return NO_VALUE;
  return `${value.toFixed(1)} ${plural(value, 'round')}`;
}

const medianOrDash = (s: Stat): string => (s.median === null ? NO_VALUE : String(Math.round(s.median * 10) / 10));

export function RollupHeader({ rollup }: { rollup: WorkspaceRollup }) {
  const reported = rollup.costUsd.count;
  return (
    <div className="flex flex-col gap-3">
      <div className="grid grid-cols-2 gap-3">
        <StatTile
          label="Cycle"
          of="median"
          stat={rollup.cycleMs}
          value={days(rollup.cycleMs.median)}
          range={`${days(rollup.cycleMs.min)}–${days(rollup.cycleMs.max)}`}
        />
        <StatTile label="QA rounds to zero" of="median" stat={rollup.qaRounds} value={rounds(rollup.qaRounds.median)} />
        <StatTile label="AI cost / project" of="mean" stat={rollup.costUsd} value={formatUsd(rollup.costUsd.mean)} />
        <StatTile label="Claude hours / project" of="mean" stat={rollup.claudeSeconds} value={formatHours(rollup.claudeSeconds.mean)} />
      </div>
      <p className="text-sm text-fg-muted">
        Reported so far, across {reported} {plural(reported, 'project')}: {formatUsd(rollup.totalCostUsd)} estimated AI cost ·{' '}
        {formatHours(rollup.totalClaudeSeconds)} Claude · {formatHours(rollup.totalHumanSeconds)} human · {formatTokens(rollup.totalTokensInput)}{' '}
        tokens in, {formatTokens(rollup.totalTokensOutput)} out
        {rollup.hasUnknownModels && ' — includes tokens priced at the fallback rate'}
      </p>
      <p className="text-sm text-fg-muted">
        Bounces: {medianOrDash(rollup.bounces)} per project (median) · signed amendments: {medianOrDash(rollup.amendments)} (median across
        briefed projects)
      </p>
    </div>
  );
}
