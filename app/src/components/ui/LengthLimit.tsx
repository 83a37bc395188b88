// A capped field takes no more text once it holds its limit, and a paste is
// cut there; the control itself says nothing about it. Every capped control
// shows this line when the limit has just refused or shortened what the person
// typed or pasted, so they know why. A value that merely fills the field (a
// three-letter currency code) is complete, not cut, and gets no line.
import { useCallback, useId, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { formatCount } from '@/lib/format';
import { MONO_NUM } from './variants';

/** A value as the control shows it: a list as its comma-joined text. */
function valueText(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'string') return value;
  if (Array.isArray(value)) return value.join(',');
  return String(value);
}

/** A value's length as the native cap counts it (UTF-16 code units); a list as its comma-joined text. */
export function valueLength(value: unknown): number {
  return valueText(value).length;
}

/**
 * The line of a field the limit cut: the figure, then what it means. A value can be
 * longer than the cap when it was put there rather than typed (a stored row,
 * a filled-in suggestion); typing then only takes text away.
 */
export function limitReachedText(length: number, max: number): string {
  return `${formatCount(length)} / ${formatCount(max)} — ${length > max ? 'more than' : 'the most'} this field takes.`;
}

type CappedElement = HTMLInputElement | HTMLTextAreaElement;

/**
 * Whether the edit an input event is about to make runs past the element's
 * cap, so the platform refuses it or keeps only its start; null when the event
 * does not say (an edit being composed, a paste without its text).
 */
export function editRunsPastCap(el: CappedElement, event: InputEvent): boolean | null {
  const max = el.maxLength;
  const type = event.inputType ?? '';
  if (!type.startsWith('insert')) return false;
  if (max < 0 || type === 'insertCompositionText') return null;
  let text = type === 'insertLineBreak' || type === 'insertParagraph' ? '\n' : (event.data ?? event.dataTransfer?.getData('text/plain') ?? null);
  if (text === null) return null;
  // A single line drops line breaks; a text area keeps each as one character.
  text = el instanceof HTMLInputElement ? text.replace(/[\r\n]/g, '') : text.replace(/\r\n?/g, '\n');
  const start = el.selectionStart ?? el.value.length;
  const end = el.selectionEnd ?? start;
  const kept = el.value.length - (end - start);
  // The desktop's web view announces a keystroke the cap refuses outright as
  // an insertion of nothing; other engines announce the refused text itself.
  if (text === '') return kept >= max;
  return kept + text.length > max;
}

export interface LengthLimit {
  /** The value's length: of `value` when controlled, else of what was typed. */
  readonly length: number;
  /** The field holds its limit. */
  readonly full: boolean;
  /** The line shows: the field holds what the limit left of the last edit, or more than the limit. */
  readonly shown: boolean;
  /** The line's id while it shows, for the control's aria-describedby. */
  readonly describedBy: string | undefined;
  /** The control's input handler: follows the text of a field without a `value` prop, and what a cut left. */
  readonly track: (event: FormEvent<HTMLInputElement | HTMLTextAreaElement>) => void;
  /** A ref for the control, which judges each edit as it is announced; the control also calls `track`. */
  readonly watch: (el: CappedElement | null) => void;
  /** The line itself while it shows, else null. */
  readonly note: ReactNode;
}

/** The limit state of one capped control; a control without `maxLength` never shows the line. */
export function useLengthLimit(maxLength: number | undefined, value: unknown, defaultValue: unknown): LengthLimit {
  const id = useId();
  const [typed, setTyped] = useState(() => valueText(defaultValue));
  // The text the field held once the cap cut the person's last edit, or null.
  const [cutText, setCutText] = useState<string | null>(null);
  const controlled = value !== undefined;
  const text = controlled ? valueText(value) : typed;
  const length = text.length;
  const capped = maxLength !== undefined && maxLength > 0;
  const full = capped && length >= maxLength;
  // While the field still holds what the cut left (a later edit or a value
  // set from outside ends it), the line says why the text stops there.
  const shown = capped && (length > maxLength || (full && cutText === text));

  // The platform refuses a keystroke into a full field without an input
  // event, so the edit is judged as it is announced, before the cap applies
  // (the value is not yet changed, so a render here cannot undo it); a
  // shortened edit's text is taken in `track`, inside the control's own input
  // handling: a render from a listener of our own between the edit and the
  // control's change handler would put a controlled field's old value back.
  const watched = useRef<CappedElement | null>(null);
  const awaitingCut = useRef(false);
  const onBeforeInput = useCallback((event: Event) => {
    const el = event.currentTarget as CappedElement;
    const verdict = editRunsPastCap(el, event as InputEvent);
    if (verdict === null) return;
    awaitingCut.current = verdict;
    setCutText(verdict ? el.value : null);
  }, []);
  const watch = useCallback(
    (el: CappedElement | null) => {
      if (watched.current === el) return;
      watched.current?.removeEventListener('beforeinput', onBeforeInput);
      el?.addEventListener('beforeinput', onBeforeInput);
      watched.current = el;
    },
    [onBeforeInput],
  );

  return {
    length,
    full,
    shown,
    describedBy: shown ? id : undefined,
    track: (event) => {
      const now = event.currentTarget.value;
      if (!controlled) setTyped(now);
      if (awaitingCut.current) {
        awaitingCut.current = false;
        setCutText(now);
      }
    },
    watch,
    note: shown ? <LimitReached id={id} length={length} max={maxLength} /> : null,
  };
}

/** The line under a field the limit cut, announced politely as it appears. */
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
