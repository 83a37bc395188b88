export { Bars, NOTHING_TO_CHART, type BarPoint, type BarSeries, type BarsProps } from './Bars';
export { Sparkline, type SparklinePoint, type SparklineProps } from './Sparkline';
export { FunnelStrip, type FunnelStage, type FunnelStripProps } from './FunnelStrip';
export { SERIES_PALETTE, seriesColour, seriesMark, seriesMarkClass, seriesStrokeClass, seriesSwatchClass, seriesTextClass, type SeriesColour } from './palette';
