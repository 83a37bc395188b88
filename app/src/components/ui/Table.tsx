import { useState, type CSSProperties, type ReactNode } from 'react';
import { ArrowDown, ArrowUp, ArrowUpDown } from 'lucide-react';
import { cn } from '@/lib/cn';
import { nextSort, sortRows, type TableColumn, type TableSortState } from './tableSort';
import { MONO_LABEL, MONO_NUM } from './variants';

export { compareSortValues, nextSort, sortRows } from './tableSort';
export type { SortValue, TableColumn, TableSortState } from './tableSort';

export interface TableProps<Row> {
  columns: TableColumn<Row>[];
  rows: readonly Row[];
  /** Receives each row with its index in the displayed order. */
  rowKey: (row: Row, index: number) => string;
  /** The table's accessible name; visually hidden. */
  caption: string;
  density?: 'dense' | 'comfortable';
  stickyHeader?: boolean;
  /** Marks the current row; rows are never clickable. */
  selectedKey?: string;
  /** Shown in a card instead of the table when there are no rows. */
  empty?: ReactNode;
  /** With onSortChange, the table is controlled and shows rows exactly as passed. */
  sort?: TableSortState | null;
  onSortChange?: (next: TableSortState | null) => void;
  layout?: 'auto' | 'fixed';
  className?: string;
}

function ariaSort(column: TableColumn<unknown>, sort: TableSortState | null | undefined) {
  if (!column.sortable) return undefined;
  if (sort && sort.key === column.key) return sort.direction === 'asc' ? 'ascending' : 'descending';
  return 'none';
}

function SortGlyph({ state }: { state: 'asc' | 'desc' | undefined }) {
  if (state === 'asc') return <ArrowUp size={11} strokeWidth={2} aria-hidden="true" className="text-fg" />;
  if (state === 'desc') return <ArrowDown size={11} strokeWidth={2} aria-hidden="true" className="text-fg" />;
  return <ArrowUpDown size={11} strokeWidth={2} aria-hidden="true" className="text-fg-faint" />;
}

/**
 * A fixed table gives a column without a width what its declared columns
 * leave, however little; one that states its least room keeps it, the
 * table growing past its box instead.
 */
function leastWidth<Row>(columns: readonly TableColumn<Row>[]): CSSProperties | undefined {
  if (!columns.some((column) => column.width === undefined && column.minWidth !== undefined)) return undefined;
  const rooms = columns.flatMap((column) => {
    const room = column.width ?? column.minWidth;
    return room === undefined ? [] : [room];
  });
  return { minWidth: `calc(${rooms.join(' + ')})` };
}

/** The dense data table. A real table: row and column semantics come from the platform. */
export function Table<Row>({
  columns,
  rows,
  rowKey,
  caption,
  density = 'dense',
  stickyHeader = false,
  selectedKey,
  empty,
  sort,
  onSortChange,
  layout = 'auto',
  className,
}: TableProps<Row>) {
  const controlled = sort !== undefined && onSortChange !== undefined;
  const [ownSort, setOwnSort] = useState<TableSortState | null>(null);
  const activeSort = controlled ? sort : ownSort;
  const shown = controlled ? rows : sortRows(rows, columns, ownSort);

  if (rows.length === 0 && empty !== undefined) {
    return (
      <div className={cn('rounded-lg border border-line bg-card shadow-sm', className)}>{empty}</div>
    );
  }

  const onHeaderClick = (key: string) => {
    const next = nextSort(activeSort, key);
    if (controlled) onSortChange(next);
    else setOwnSort(next);
  };

  return (
    <div className={cn('w-full overflow-x-auto', className)}>
      <table
        className={cn('w-full border-collapse text-start', layout === 'fixed' ? 'table-fixed' : 'table-auto')}
        style={layout === 'fixed' ? leastWidth(columns) : undefined}
      >
        <caption className="sr-only">{caption}</caption>
        <thead>
          <tr>
            {columns.map((column) => {
              const end = column.align === 'end';
              const state = activeSort && activeSort.key === column.key ? activeSort.direction : undefined;
              return (
                <th
                  key={column.key}
                  scope="col"
                  aria-sort={ariaSort(column as TableColumn<unknown>, activeSort)}
                  style={column.width !== undefined ? { width: column.width } : undefined}
                  className={cn(
                    MONO_LABEL,
                    'h-8 whitespace-nowrap border-b border-line bg-bg px-3 align-middle font-normal text-fg-muted',
                    end ? 'text-end' : 'text-start',
                    stickyHeader && 'sticky top-0 z-(--z-sticky)',
                  )}
                >
                  {column.sortable ? (
                    <button
                      type="button"
                      onClick={() => onHeaderClick(column.key)}
                      className={cn('inline-flex items-center gap-1 uppercase hover:text-fg', end && 'flex-row-reverse')}
                    >
                      {column.header}
                      <SortGlyph state={state} />
                    </button>
                  ) : (
                    column.header
                  )}
                </th>
              );
            })}
          </tr>
        </thead>
        <tbody className="selectable">
          {shown.map((row, index) => {
            const key = rowKey(row, index);
            const selected = selectedKey !== undefined && key === selectedKey;
            return (
              <tr
                key={key}
                aria-current={selected ? 'true' : undefined}
                className={cn(
                  'border-b border-line-faint transition-colors duration-(--dur-fast) ease-settle',
                  density === 'dense' ? 'h-8' : 'h-10',
                  selected ? 'bg-bg-selected' : 'hover:bg-bg-hover',
                )}
              >
                {columns.map((column) => (
                  <td
                    key={column.key}
                    className={cn(
                      'px-3 align-middle text-fg',
                      column.align === 'end' ? 'text-end' : 'text-start',
                      column.mono && MONO_NUM,
                    )}
                  >
                    {column.cell(row)}
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
