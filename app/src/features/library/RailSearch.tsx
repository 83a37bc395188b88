import { Search, X } from 'lucide-react';
import type { KeyboardEvent } from 'react';

export interface RailSearchProps {
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
  label: string;
  onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => void;
}

/** The search field at the top of a reader's rail. */
export function RailSearch({ value, onChange, placeholder, label, onKeyDown }: RailSearchProps) {
  return (
    <div className="relative">
      <Search size={14} aria-hidden="true" className="pointer-events-none absolute start-2.5 top-1/2 -translate-y-1/2 text-fg-faint" />
      <input
        type="search"
        value={value}
        placeholder={placeholder}
        aria-label={label}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={onKeyDown}
        className="h-8 w-full rounded-md border border-line-control bg-bg ps-8 pe-8 text-sm text-fg outline-none placeholder:text-fg-faint focus:border-focus-ring [&::-webkit-search-cancel-button]:hidden"
      />
      {value !== '' && (
        <button
          type="button"
          aria-label="Clear the search"
          onClick={() => onChange('')}
          className="absolute end-1.5 top-1/2 -translate-y-1/2 rounded p-1 text-fg-faint hover:text-fg"
        >
          <X size={12} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}
