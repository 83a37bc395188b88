// Caps how many rows a long list paints at once. The list is still fetched
// whole; "Show more" only adds LIST_PAGE_SIZE to what is shown.

export const LIST_PAGE_SIZE = 50;

export function visiblePage<T>(rows: readonly T[], shown: number): T[] {
  return rows.slice(0, Math.max(0, shown));
}

export function hasMore(total: number, shown: number): boolean {
  return shown < total;
}
