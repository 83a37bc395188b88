// The client funnel as one row per stage: a bar against the largest stage,
// the count, and the share of the top of the funnel.
import { Tooltip } from '@/components/ui/Tooltip';
import { cn } from '@/lib/cn';
import { counted, NO_VALUE } from '@/lib/format';
import { ONE_LINE } from './Bars';
import { funnelBarPct, wholePct } from './geometry';
import { HiddenTable } from './HiddenTable';
import { seriesSwatchClass, VIZ_TRANSITION } from './palette';

export interface FunnelStage {
  readonly stage: string;
  readonly label: string;
  readonly count: number;
  /** Whole per cent of the first stage, or null when the first stage is empty. */
  readonly pctOfFirst: number | null;
}

export interface FunnelStripProps {
  stages: readonly FunnelStage[];
  caption: string;
  className?: string;
}

const pctText = (pct: number | null) => (pct === null ? NO_VALUE : `${pct}%`);

/** Each stage's conversion from the stage above it; null for the top and after an empty stage. */
export function conversionFromPrevious(stages: readonly FunnelStage[]): (number | null)[] {
  return stages.map((s, i) => (i === 0 ? null : wholePct(s.count, stages[i - 1]!.count)));
}

export function funnelTooltip(stages: readonly FunnelStage[], index: number): string {
  const stage = stages[index]!;
  if (index === 0) return `${counted(stage.count, 'client')} — the top of the funnel.`;
  const previous = stages[index - 1]!;
  return `${counted(stage.count, 'client')} · ${pctText(wholePct(stage.count, previous.count))} from ${previous.label}`;
}

export function FunnelStrip({ stages, caption, className }: FunnelStripProps) {
  const largest = Math.max(0, ...stages.map((s) => s.count));
  const fromPrevious = conversionFromPrevious(stages);
  return (
    <figure aria-label={caption} className={cn('flex min-w-0 flex-col', className)}>
      <ul className="flex flex-col gap-1">
        {stages.map((s, i) => (
          <li key={s.stage} className="flex *:flex-1">
            <Tooltip content={funnelTooltip(stages, i)} placement="top" delay={150} className={ONE_LINE} floating>
              <button
                type="button"
                aria-label={`${s.label}: ${s.count}, ${pctText(s.pctOfFirst)} of the first stage`}
                className={cn('grid flex-1 grid-cols-[6.5rem_1fr_2.5rem_2.5rem] items-center gap-3 rounded-sm px-2 py-1 text-start hover:bg-bg-hover focus-visible:bg-bg-hover', VIZ_TRANSITION)}
              >
                <span className="truncate text-sm text-fg">{s.label}</span>
                <span className="h-2 overflow-hidden rounded-pill bg-bg-sunken">
                  <span data-bar className={cn('block h-full rounded-pill', seriesSwatchClass(0))} style={{ width: `${funnelBarPct(s.count, largest)}%` }} />
                </span>
                <span className="text-end font-mono text-sm tabular-nums text-fg">{s.count}</span>
                <span className="text-end font-mono text-xs tabular-nums text-fg-muted">{pctText(s.pctOfFirst)}</span>
              </button>
            </Tooltip>
          </li>
        ))}
      </ul>
      <HiddenTable
        caption={caption}
        headers={['Stage', 'Count', '% of first stage', '% of previous stage']}
        rows={stages.map((s, i) => [s.label, String(s.count), pctText(s.pctOfFirst), pctText(fromPrevious[i]!)])}
      />
    </figure>
  );
}
