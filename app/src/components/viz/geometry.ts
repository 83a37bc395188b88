// The charts' fixed geometry as plain arithmetic, so every size the
// components draw can be checked without a layout engine.

/** One bar of a series. */
export const BAR_WIDTH_PX = 12;
/** Between the bars of one group. */
export const BAR_GAP_PX = 2;
/** A group's button pads its bars by 2 px on each side. */
export const SLOT_PADDING_PX = 4;
/** Between two groups' buttons. */
export const SLOT_GAP_PX = 6;
/** The room one axis label needs before the next may be printed. */
export const AXIS_LABEL_WIDTH_PX = 84;

export const SPARKLINE_POINT_SPACING_PX = 24;
export const SPARKLINE_INSET_X_PX = 4;
export const SPARKLINE_MARGIN_Y_PX = 6;

/** The width of one category's bars side by side. */
export function groupWidth(seriesCount: number): number {
  const n = Math.max(1, Math.trunc(seriesCount));
  return n * BAR_WIDTH_PX + (n - 1) * BAR_GAP_PX;
}

/** From one group's start to the next: the bars, the button's padding and the gap. */
export function slotSpacing(seriesCount: number): number {
  return groupWidth(seriesCount) + SLOT_PADDING_PX + SLOT_GAP_PX;
}

/** Every how many slots a label fits. */
export function labelStep(spacing: number): number {
  if (!(spacing > 0)) return 1;
  return Math.max(1, Math.ceil(AXIS_LABEL_WIDTH_PX / spacing));
}

/**
 * The indices that carry a label: 0, step, 2 × step … and always the last.
 * The last replaces the stop before it when that stop sits less than a step
 * away, so two labels never collide at the end.
 */
export function labelledIndices(count: number, step: number): number[] {
  if (count <= 0) return [];
  const stride = Math.max(1, Math.trunc(step));
  const last = count - 1;
  const out: number[] = [];
  for (let i = 0; i <= last; i += stride) out.push(i);
  const previous = out[out.length - 1]!;
  if (previous !== last) {
    if (last - previous < stride) out.pop();
    out.push(last);
  }
  return out;
}

/** The top of the bar scale: the largest value of any series, at least 1. */
export function barScaleMax(values: readonly number[]): number {
  let max = 1;
  for (const v of values) if (Number.isFinite(v) && v > max) max = v;
  return max;
}

/** A bar's drawn height; a negative or unreadable value draws as nothing. */
export function barHeight(value: number, max: number, height: number): number {
  if (!Number.isFinite(value) || value <= 0 || !(max > 0)) return 0;
  return Math.round((Math.min(value, max) / max) * height * 100) / 100;
}

export interface SparklineGeometry {
  readonly width: number;
  readonly height: number;
  readonly points: readonly { readonly x: number; readonly y: number }[];
  /** The line through every point, in the drawing's own units. */
  readonly path: string;
}

const round2 = (n: number) => Math.round(n * 100) / 100;

/**
 * The drawing of a line over `values`: 24 px a point plus 4 px at each end,
 * 6 px of margin above and below, and a scale that always includes zero.
 */
export function sparklineGeometry(values: readonly number[], height = 64): SparklineGeometry {
  const count = values.length;
  const width = Math.max(count - 1, 1) * SPARKLINE_POINT_SPACING_PX + 2 * SPARKLINE_INSET_X_PX;
  const finite = values.map((v) => (Number.isFinite(v) ? v : 0));
  const lo = Math.min(0, ...finite);
  const hi = Math.max(0, ...finite);
  const span = hi - lo === 0 ? 1 : hi - lo;
  const drawable = height - 2 * SPARKLINE_MARGIN_Y_PX;
  const points = finite.map((v, i) => ({
    x: round2(count === 1 ? width / 2 : SPARKLINE_INSET_X_PX + (i * (width - 2 * SPARKLINE_INSET_X_PX)) / (count - 1)),
    y: round2(SPARKLINE_MARGIN_Y_PX + (1 - (v - lo) / span) * drawable),
  }));
  const path = points.map((p, i) => `${i === 0 ? 'M' : 'L'}${p.x} ${p.y}`).join(' ');
  return { width, height, points, path };
}

/** A funnel bar's width in whole per cent of the largest stage; a stage with anyone in it shows at least 4 %. */
export function funnelBarPct(count: number, maxCount: number): number {
  if (!(count > 0) || !(maxCount > 0)) return 0;
  return Math.max(4, Math.round((count / maxCount) * 100));
}

/** Whole per cent of `count` over `base`; null when the base is empty. */
export function wholePct(count: number, base: number): number | null {
  if (!(base > 0)) return null;
  return Math.round((count / base) * 100);
}
