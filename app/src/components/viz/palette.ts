// The chart series colours. The order is part of the contract: series 0 is
// the chart's subject (signature yellow), series 1 its counterweight
// (terracotta), series 2 the slate. The gate colours (green, red) never
// colour a series: on a chart they would read as a verdict.

export interface SeriesColour {
  readonly name: 'yellow' | 'terracotta' | 'slate';
  /** The mark tone as a CSS colour, for an inline SVG attribute. */
  readonly mark: string;
  /** Fill of a shape (a bar, a dot). */
  readonly markClass: string;
  /** Stroke of a line. */
  readonly strokeClass: string;
  /** Background of a legend swatch or an HTML bar. */
  readonly swatchClass: string;
  /** A legend label. */
  readonly textClass: string;
}

export const SERIES_PALETTE: readonly SeriesColour[] = [
  {
    name: 'yellow',
    mark: 'var(--series-yellow)',
    markClass: 'fill-series-yellow',
    strokeClass: 'stroke-series-yellow',
    swatchClass: 'bg-series-yellow',
    textClass: 'text-series-yellow-text',
  },
  {
    name: 'terracotta',
    mark: 'var(--series-terracotta)',
    markClass: 'fill-series-terracotta',
    strokeClass: 'stroke-series-terracotta',
    swatchClass: 'bg-series-terracotta',
    textClass: 'text-series-terracotta-text',
  },
  {
    name: 'slate',
    mark: 'var(--series-slate)',
    markClass: 'fill-series-slate',
    strokeClass: 'stroke-series-slate',
    swatchClass: 'bg-series-slate',
    textClass: 'text-series-slate-text',
  },
];

/** A series index past the palette takes the last colour: wrapping would repaint a fourth series as the subject. */
export function seriesColour(index: number): SeriesColour {
  const last = SERIES_PALETTE.length - 1;
  const whole = Number.isFinite(index) ? Math.trunc(index) : 0;
  return SERIES_PALETTE[Math.min(Math.max(whole, 0), last)];
}

export const seriesMark = (index: number): string => seriesColour(index).mark;
export const seriesMarkClass = (index: number): string => seriesColour(index).markClass;
export const seriesStrokeClass = (index: number): string => seriesColour(index).strokeClass;
export const seriesSwatchClass = (index: number): string => seriesColour(index).swatchClass;
export const seriesTextClass = (index: number): string => seriesColour(index).textClass;

/** The house hover and focus transition, on colour and opacity only (SVG paint included). */
export const VIZ_TRANSITION = 'transition-[color,background-color,fill,stroke,opacity] duration-(--dur-fast) ease-settle';
