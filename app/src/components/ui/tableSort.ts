import type { ReactNode } from 'react';

export type SortValue = number | string;

export interface TableColumn<Row> {
  /** Stable; also the cell's identity. */
  key: string;
  header: ReactNode;
  /** Numbers are end-aligned. */
  align?: 'start' | 'end';
  /** Any length: "8rem", "1fr", "40%". */
  width?: string;
  /**
   * In a fixed table, the least room of a column without a `width`: the
   * table is then never narrower than its columns' rooms together and
   * scrolls in its box rather than squeeze this column.
   */
  minWidth?: string;
  /** Tabular numerals in the cells. */
  mono?: boolean;
  cell: (row: Row) => ReactNode;
  sortable?: boolean;
  /** Needed when the table sorts by itself. */
  sortValue?: (row: Row) => SortValue;
}

export interface TableSortState {
  key: string;
  direction: 'asc' | 'desc';
}

/** A header click: ascending, then descending, then back to the rows' own order. */
export function nextSort(current: TableSortState | null | undefined, key: string): TableSortState | null {
  if (!current || current.key !== key) return { key, direction: 'asc' };
  if (current.direction === 'asc') return { key, direction: 'desc' };
  return null;
}

/** Two numbers by subtraction; anything else as text, in the runtime's default locale. */
export function compareSortValues(a: SortValue, b: SortValue): number {
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  return String(a).localeCompare(String(b));
}

/**
 * The rows in the order of the sort state: the same list when nothing is
 * sorted or the column cannot say its value, otherwise a new, stable-sorted
 * list (ties keep their arrival order in both directions).
 */
export function sortRows<Row>(
  rows: readonly Row[],
  columns: readonly TableColumn<Row>[],
  state: TableSortState | null | undefined,
): readonly Row[] {
  if (!state) return rows;
  const column = columns.find((c) => c.key === state.key);
  const value = column?.sortValue;
  if (!value) return rows;
  const sign = state.direction === 'asc' ? 1 : -1;
  return rows
    .map((row, index) => ({ row, index, v: value(row) }))
    .sort((x, y) => sign * compareSortValues(x.v, y.v) || x.index - y.index)
    .map((entry) => entry.row);
}
