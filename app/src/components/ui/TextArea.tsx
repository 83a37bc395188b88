import { useCallback, useLayoutEffect, useRef, type ComponentPropsWithRef } from 'react';
import { cn } from '@/lib/cn';
import { formatCount } from '@/lib/format';
import { useFieldControl, resolveInvalid } from './field';
import { useLengthLimit, withDescription } from './LengthLimit';
import { assignRef } from './refs';
import { CONTROL_BASE, CONTROL_INVALID, MONO_NUM } from './variants';

export interface TextAreaProps extends ComponentPropsWithRef<'textarea'> {
  rows?: number;
  autoGrow?: boolean;
  maxRows?: number;
  mono?: boolean;
  showCount?: boolean;
  invalid?: boolean;
}

// One line box is the 13 px body size at 1.55 leading, on the 4 px grid;
// the chrome is 8 px of padding top and bottom plus two 1 px borders.
const LINE_PX = 20;
const CHROME_PX = 18;

/** The height a text area of this many rows takes. */
export function textAreaHeight(rows: number): number {
  return rows * LINE_PX + CHROME_PX;
}

export function TextArea({
  rows = 4,
  autoGrow = false,
  maxRows = 16,
  mono = false,
  showCount = false,
  invalid,
  value,
  defaultValue,
  maxLength,
  className,
  style,
  ref,
  onInput,
  id,
  'aria-describedby': describedBy,
  'aria-invalid': ariaInvalid,
  'aria-required': ariaRequired,
  ...rest
}: TextAreaProps) {
  const wiring = useFieldControl({
    id,
    'aria-describedby': describedBy,
    'aria-invalid': resolveInvalid(invalid, ariaInvalid),
    'aria-required': ariaRequired,
  });
  const elementRef = useRef<HTMLTextAreaElement | null>(null);
  const limit = useLengthLimit(maxLength, value, defaultValue);
  const { watch } = limit;
  const setRef = useCallback(
    (el: HTMLTextAreaElement | null) => {
      elementRef.current = el;
      watch(el);
      assignRef(ref, el);
    },
    [ref, watch],
  );

  const grow = useCallback(() => {
    const el = elementRef.current;
    if (!el || !autoGrow) return;
    el.style.height = 'auto';
    const ceiling = textAreaHeight(maxRows);
    const content = el.scrollHeight;
    el.style.height = `${Math.min(content, ceiling)}px`;
    el.style.overflowY = content > ceiling ? 'auto' : 'hidden';
  }, [autoGrow, maxRows]);

  useLayoutEffect(() => {
    const el = elementRef.current;
    if (!el) return;
    if (autoGrow) grow();
    else {
      el.style.height = '';
      el.style.overflowY = '';
    }
  }, [value, autoGrow, grow]);

  const area = (
    <textarea
      {...rest}
      {...wiring}
      ref={setRef}
      aria-describedby={withDescription(wiring['aria-describedby'], limit.describedBy)}
      rows={rows}
      value={value}
      defaultValue={defaultValue}
      maxLength={maxLength}
      onInput={(event) => {
        onInput?.(event);
        limit.track(event);
        // An uncontrolled area has no value prop to follow; grow on input.
        if (value === undefined) grow();
      }}
      style={{ minHeight: textAreaHeight(rows), ...style }}
      className={cn(
        CONTROL_BASE,
        'block px-3 py-2 leading-[1.55]',
        autoGrow ? 'resize-none' : 'resize-y',
        mono && MONO_NUM,
        wiring['aria-invalid'] === true && CONTROL_INVALID,
        className,
      )}
    />
  );
  // As in TextInput, the limit line is a sibling so the area is never remounted.
  if (!showCount || maxLength === undefined)
    return (
      <>
        {area}
        {limit.note}
      </>
    );
  // The limit's line carries the same figure, so it stands in for the counter.
  return (
    <div className="flex w-full flex-col">
      {area}
      {limit.shown ? (
        <div className="mt-1 self-end">{limit.note}</div>
      ) : (
        <div
          aria-hidden="true"
          className={cn(MONO_NUM, 'mt-1 self-end text-xs', limit.length > 0.9 * maxLength ? 'text-warn-text' : 'text-fg-muted')}
        >
          {formatCount(limit.length)} / {formatCount(maxLength)}
        </div>
      )}
    </div>
  );
}
