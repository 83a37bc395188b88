const GROUPED = new Intl.NumberFormat('en-GB', { maximumFractionDigits: 2 });

/** A chart value with English digit grouping, the charts' default. */
export function formatGrouped(value: number): string {
  return GROUPED.format(value);
}
