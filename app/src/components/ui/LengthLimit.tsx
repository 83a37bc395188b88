// A capped field takes no more text once it holds its limit, and a paste is
// cut there; the control itself says nothing about it. Every capped control
// shows this line while it is full, so the person knows why.
import { useId, useState, type FormEvent, type ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { formatCount } from '@/lib/format';
import { MONO_NUM } from './variants';

/** A value's length as the native cap counts it (UTF-16 code units); a list as its comma-joined text. */
export function valueLength(value: unknown): number {
  if (value === undefined || value === null) return 0;
  if (typeof value === 'string') return value.length;
  if (Array.isArray(value)) return value.join(',').length;
  return String(value).length;
}

/**
 * The line of a full field: the figure, then what it means. A value can be
 * longer than the cap when it was put there rather than typed (a stored row,
 * a filled-in suggestion); typing then only takes text away.
 */
export function limitReachedText(length: number, max: number): string {
  return `${formatCount(length)} / ${formatCount(max)} — ${length > max ? 'more than' : 'the most'} this field takes.`;
}

export interface LengthLimit {
  /** The value's length: of `value` when controlled, else of what was typed. */
  readonly length: number;
  /** The field holds its limit. */
  readonly full: boolean;
  /** The line's id while it shows, for the control's aria-describedby. */
  readonly describedBy: string | undefined;
  /** Follows the text of a field without a `value` prop. */
  readonly track: (event: FormEvent<HTMLInputElement | HTMLTextAreaElement>) => void;
  /** The line itself while the field is full, else null. */
  readonly note: ReactNode;
}

/** The limit state of one capped control; a control without `maxLength` is never full. */
export function useLengthLimit(maxLength: number | undefined, value: unknown, defaultValue: unknown): LengthLimit {
  const id = useId();
  const [typed, setTyped] = useState(() => valueLength(defaultValue));
  const controlled = value !== undefined;
  const length = controlled ? valueLength(value) : typed;
  const full = maxLength !== undefined && maxLength > 0 && length >= maxLength;
  return {
    length,
    full,
    describedBy: full ? id : undefined,
    track: (event) => {
      if (!controlled) setTyped(event.currentTarget.value.length);
    },
    note: full ? <LimitReached id={id} length={length} max={maxLength} /> : null,
  };
}

/** The line under a full field, announced politely as it appears. */
export function LimitReached({ id, length, max, className }: { id?: string; length: number; max: number; className?: string }) {
  return (
    <p id={id} role="status" className={cn(MONO_NUM, 'text-xs text-warn-text', className)}>
      {limitReachedText(length, max)}
    </p>
  );
}

/** An id list with one more id, or the one id alone. */
export function withDescription(describedBy: string | undefined, extra: string | undefined): string | undefined {
  if (extra === undefined) return describedBy;
  return describedBy ? `${describedBy} ${extra}` : extra;
}
