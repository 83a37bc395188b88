import type { ReactNode } from 'react';

export interface HiddenTableProps {
  caption: string;
  headers: readonly string[];
  /** One list of cells per row, the first cell the row's header. */
  rows: readonly (readonly ReactNode[])[];
}

/** The figures a chart draws, as a table only assistive technology reads. */
export function HiddenTable({ caption, headers, rows }: HiddenTableProps) {
  return (
    <table className="sr-only">
      <caption>{caption}</caption>
      <thead>
        <tr>
          {headers.map((header) => (
            <th key={header} scope="col">
              {header}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((cells, r) => (
          <tr key={r}>
            {cells.map((cell, c) =>
              c === 0 ? (
                <th key={c} scope="row">
                  {cell}
                </th>
              ) : (
                <td key={c}>{cell}</td>
              ),
            )}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
