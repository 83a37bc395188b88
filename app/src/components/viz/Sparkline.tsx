// A single line over points in time, each point a focusable button placed
// over the drawing by percentage so the line may stretch to its box.
import { Tooltip } from '@/components/ui/Tooltip';
import { cn } from '@/lib/cn';
import { NOTHING_TO_CHART, ONE_LINE } from './Bars';
import { formatGrouped } from './format';
import { sparklineGeometry } from './geometry';
import { HiddenTable } from './HiddenTable';
import { seriesStrokeClass, seriesSwatchClass, VIZ_TRANSITION } from './palette';

export interface SparklinePoint {
  readonly label: string;
  readonly value: number;
}

export interface SparklineProps {
  points: readonly SparklinePoint[];
  caption: string;
  formatValue?: (value: number) => string;
  height?: number;
  className?: string;
  tooltipFor?: (index: number) => string;
}

/** The end points open their tooltip to the side, so it stays over the chart. */
function placementFor(index: number, count: number): 'start' | 'end' | 'top' {
  if (count > 1 && index === 0) return 'end';
  if (count > 1 && index === count - 1) return 'start';
  return 'top';
}

export function Sparkline({ points, caption, formatValue = formatGrouped, height = 64, className, tooltipFor }: SparklineProps) {
  if (points.length === 0) return <p className={cn('text-sm text-fg-muted', className)}>{NOTHING_TO_CHART}</p>;
  const geometry = sparklineGeometry(
    points.map((p) => p.value),
    height,
  );
  const named = (i: number) => `${points[i]!.label}: ${formatValue(points[i]!.value)}`;
  const first = points[0]!;
  const last = points[points.length - 1]!;
  return (
    <figure aria-label={caption} className={cn('flex min-w-0 flex-col gap-2', className)}>
      <div className="relative w-full" style={{ height }}>
        <svg
          aria-hidden="true"
          viewBox={`0 0 ${geometry.width} ${geometry.height}`}
          preserveAspectRatio="none"
          className="absolute inset-0 block h-full w-full overflow-visible"
        >
          <path d={geometry.path} fill="none" strokeWidth={2} strokeLinejoin="round" strokeLinecap="round" vectorEffect="non-scaling-stroke" className={seriesStrokeClass(0)} />
        </svg>
        {geometry.points.map((p, i) => (
          <span
            key={`${points[i]!.label}-${i}`}
            className="absolute -ml-2 -mt-2"
            style={{ left: `${(p.x / geometry.width) * 100}%`, top: `${(p.y / geometry.height) * 100}%` }}
          >
            <Tooltip content={tooltipFor ? tooltipFor(i) : named(i)} placement={placementFor(i, points.length)} delay={150} className={ONE_LINE} floating>
              <button type="button" aria-label={named(i)} className="group grid size-4 place-items-center rounded-pill">
                <span
                  aria-hidden="true"
                  className={cn(
                    'size-2 rounded-pill',
                    seriesSwatchClass(0),
                    i === points.length - 1 ? 'opacity-100' : 'opacity-0 group-hover:opacity-100 group-focus:opacity-100',
                    VIZ_TRANSITION,
                  )}
                />
              </button>
            </Tooltip>
          </span>
        ))}
      </div>
      <p className="font-mono text-xs text-fg-muted">
        {first.label} → {last.label}: <span className="text-fg">{formatValue(last.value)}</span>
      </p>
      <HiddenTable caption={caption} headers={['Month', 'Value']} rows={points.map((p) => [p.label, formatValue(p.value)])} />
    </figure>
  );
}
