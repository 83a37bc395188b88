// The keyboard of a rail's search field: a cursor over the rendered result
// rows that wraps at both ends, Enter to open, Escape to clear.
import { useEffect, useState, type KeyboardEvent } from 'react';

export interface RailCursor {
  readonly cursor: number;
  readonly setCursor: (index: number) => void;
  readonly onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => void;
}

export function useRailCursor(
  query: string,
  rowCount: number,
  open: (index: number) => void,
  clear: () => void,
): RailCursor {
  const [cursor, setCursor] = useState(0);
  useEffect(() => setCursor(0), [query]);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case 'ArrowDown':
        if (rowCount === 0) return;
        event.preventDefault();
        setCursor((c) => (c + 1) % rowCount);
        return;
      case 'ArrowUp':
        if (rowCount === 0) return;
        event.preventDefault();
        setCursor((c) => (c - 1 + rowCount) % rowCount);
        return;
      case 'Enter':
        if (rowCount === 0) return;
        event.preventDefault();
        open(Math.min(cursor, rowCount - 1));
        return;
      case 'Escape':
        event.preventDefault();
        if (query === '') event.currentTarget.blur();
        else clear();
        return;
    }
  };
  return { cursor, setCursor, onKeyDown };
}
