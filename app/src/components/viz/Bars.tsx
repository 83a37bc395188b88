// Grouped vertical bars: one focusable group per category, the series side
// by side in palette order, an axis thinned to labels that fit.
import { Tooltip } from '@/components/ui/Tooltip';
import { cn } from '@/lib/cn';
import { formatGrouped } from './format';
import type { CSSProperties } from 'react';
import { BAR_GAP_PX, BAR_WIDTH_PX, barHeight, barScaleMax, groupWidth, labelStep, labelledIndices, slotSpacing, SLOT_PADDING_PX } from './geometry';
import { HiddenTable } from './HiddenTable';
import { seriesMarkClass, seriesSwatchClass, seriesTextClass, VIZ_TRANSITION } from './palette';

export interface BarPoint {
  readonly label: string;
  readonly value: number;
}

export interface BarSeries {
  readonly key: string;
  /** The legend's name. */
  readonly name: string;
  /** The same length and label order in every series. */
  readonly points: readonly BarPoint[];
}

export interface BarsProps {
  series: readonly BarSeries[];
  /** The chart's accessible name and its table's caption. */
  caption: string;
  formatValue?: (value: number) => string;
  height?: number;
  className?: string;
  tooltipFor?: (index: number) => string;
  ariaLabelFor?: (index: number) => string;
  /** One more column for the hidden table, such as a total. */
  extraColumn?: { header: string; valueFor: (index: number) => string };
}

export const NOTHING_TO_CHART = 'Nothing to chart yet.';

/** A chart tooltip stays on one line. */
export const ONE_LINE = 'max-w-none whitespace-nowrap';

/** The end labels hold to the chart's edges, so the scroller never clips them; the rest centre on their slot. */
function axisAnchor(index: number, count: number): string {
  if (count > 1 && index === 0) return 'left-0';
  if (count > 1 && index === count - 1) return 'right-0';
  return 'left-1/2 -translate-x-1/2';
}

/**
 * A slot keeps its natural width while the chart has room and narrows with
 * the chart when it has not (the figure is the size container), so every
 * category stays in view instead of behind a sideways scroll. The gap is
 * SLOT_GAP_PX, the gap-1.5 between slots.
 */
const SLOT_WIDTH = 'w-[min(var(--bar-slot),calc((100cqw_-_(var(--bar-count)_-_1)_*_6px)_/_var(--bar-count)))]';

export function Bars({ series, caption, formatValue = formatGrouped, height = 88, className, tooltipFor, ariaLabelFor, extraColumn }: BarsProps) {
  const categories = series[0]?.points.map((p) => p.label) ?? [];
  if (categories.length === 0) return <p className={cn('text-sm text-fg-muted', className)}>{NOTHING_TO_CHART}</p>;

  const valueAt = (s: BarSeries, i: number) => s.points[i]?.value ?? 0;
  const max = barScaleMax(series.flatMap((s) => s.points.map((p) => p.value)));
  const barsWidth = groupWidth(series.length);
  const slotWidth = barsWidth + SLOT_PADDING_PX;
  const labelled = new Set(labelledIndices(categories.length, labelStep(slotSpacing(series.length))));
  const defaultAria = (i: number) =>
    `${categories[i]}: ${series.map((s) => `${s.name} ${formatValue(valueAt(s, i))}`).join(', ')}`;
  const defaultTooltip = (i: number) =>
    [categories[i], ...series.map((s) => `${s.name} ${formatValue(valueAt(s, i))}`)].join(' · ');

  return (
    <figure
      aria-label={caption}
      className={cn('@container flex min-w-0 flex-col gap-2', className)}
      style={{ '--bar-slot': `${slotWidth}px`, '--bar-count': categories.length } as CSSProperties}
    >
      <div className="pb-1">
        <div className="flex flex-col gap-1">
          <div className="flex items-end gap-1.5">
            {categories.map((label, i) => (
              <Tooltip key={`${label}-${i}`} content={tooltipFor ? tooltipFor(i) : defaultTooltip(i)} placement="top" delay={150} className={ONE_LINE} floating>
                <button
                  type="button"
                  aria-label={ariaLabelFor ? ariaLabelFor(i) : defaultAria(i)}
                  className={cn('group shrink-0 rounded-sm p-0.5 hover:bg-bg-hover focus-visible:bg-bg-hover', SLOT_WIDTH, VIZ_TRANSITION)}
                >
                  <svg
                    aria-hidden="true"
                    width="100%"
                    height={height}
                    viewBox={`0 0 ${barsWidth} ${height}`}
                    preserveAspectRatio="none"
                    className="block"
                  >
                    {series.map((s, k) => {
                      const h = barHeight(valueAt(s, i), max, height);
                      return (
                        <rect
                          key={s.key}
                          data-series={k}
                          x={k * (BAR_WIDTH_PX + BAR_GAP_PX)}
                          y={height - h}
                          width={BAR_WIDTH_PX}
                          height={h}
                          rx={2}
                          className={cn(seriesMarkClass(k), 'opacity-85 group-hover:opacity-100 group-focus-visible:opacity-100', VIZ_TRANSITION)}
                        />
                      );
                    })}
                  </svg>
                </button>
              </Tooltip>
            ))}
          </div>
          <div aria-hidden="true" className="flex gap-1.5">
            {categories.map((label, i) => (
              <span key={`${label}-${i}`} data-axis-slot={i} className={cn('relative h-4 shrink-0', SLOT_WIDTH)}>
                {labelled.has(i) && <span className={cn('absolute top-0 whitespace-nowrap font-mono text-xs text-fg-muted', axisAnchor(i, categories.length))}>{label}</span>}
              </span>
            ))}
          </div>
        </div>
      </div>
      {series.length > 1 && (
        <ul aria-label="Legend" className="flex flex-wrap items-center gap-x-4 gap-y-1 text-sm">
          {series.map((s, k) => (
            <li key={s.key} className="flex items-center gap-1.5">
              <span className={cn('size-2.5 rounded-[3px]', seriesSwatchClass(k))} />
              <span className={seriesTextClass(k)}>{s.name}</span>
            </li>
          ))}
        </ul>
      )}
      <HiddenTable
        caption={caption}
        headers={['Month', ...series.map((s) => s.name), ...(extraColumn ? [extraColumn.header] : [])]}
        rows={categories.map((label, i) => [
          label,
          ...series.map((s) => formatValue(valueAt(s, i))),
          ...(extraColumn ? [extraColumn.valueFor(i)] : []),
        ])}
      />
    </figure>
  );
}
