import { useCallback, type ComponentPropsWithRef, type ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { useFieldControl, resolveInvalid } from './field';
import { useLengthLimit, withDescription } from './LengthLimit';
import { assignRef } from './refs';
import { renderIcon, type IconSource } from './icon';
import { useTrailingPadding } from './trailingSlot';
import { CONTROL_BASE, CONTROL_HEIGHT, CONTROL_INVALID, MONO_NUM, type Size } from './variants';

export interface TextInputProps extends Omit<ComponentPropsWithRef<'input'>, 'size'> {
  size?: Size;
  mono?: boolean;
  icon?: IconSource;
  /** A unit, a key hint or a clear button at the end of the well. */
  trailing?: ReactNode;
  invalid?: boolean;
}

/** Where a leading glyph and a trailing slot sit inside a well. */
export const SLOT_ICON = 'pointer-events-none absolute start-3 top-1/2 -translate-y-1/2 text-fg-muted';
export const SLOT_TRAILING =
  'pointer-events-none absolute end-2 top-1/2 flex -translate-y-1/2 items-center text-fg-muted [&_a]:pointer-events-auto [&_button]:pointer-events-auto [&_input]:pointer-events-auto';

export function TextInput({
  size = 'md',
  mono = false,
  icon,
  trailing,
  invalid,
  type = 'text',
  className,
  style,
  id,
  'aria-describedby': describedBy,
  'aria-invalid': ariaInvalid,
  'aria-required': ariaRequired,
  onInput,
  ref,
  ...rest
}: TextInputProps) {
  const wiring = useFieldControl({
    id,
    'aria-describedby': describedBy,
    'aria-invalid': resolveInvalid(invalid, ariaInvalid),
    'aria-required': ariaRequired,
  });
  const hasTrailing = trailing !== undefined && trailing !== null && trailing !== false;
  const { slotRef, paddingInlineEnd } = useTrailingPadding(hasTrailing);
  const limit = useLengthLimit(rest.maxLength, rest.value, rest.defaultValue);
  const { watch } = limit;
  const setRef = useCallback(
    (el: HTMLInputElement | null) => {
      watch(el);
      assignRef(ref, el);
    },
    [watch, ref],
  );

  const input = (
    <input
      {...rest}
      {...wiring}
      ref={setRef}
      aria-describedby={withDescription(wiring['aria-describedby'], limit.describedBy)}
      onInput={(event) => {
        onInput?.(event);
        limit.track(event);
      }}
      type={type}
      style={paddingInlineEnd !== undefined ? { ...style, paddingInlineEnd } : style}
      className={cn(
        CONTROL_BASE,
        CONTROL_HEIGHT[size],
        'px-3',
        icon !== undefined && 'ps-9',
        mono && MONO_NUM,
        wiring['aria-invalid'] === true && CONTROL_INVALID,
        className,
      )}
    />
  );
  // The limit line is a sibling of the control, not a wrapper: it comes and
  // goes while the person types, and the input must stay the same element.
  if (icon === undefined && !hasTrailing)
    return (
      <>
        {input}
        {limit.note}
      </>
    );
  return (
    <>
      <div className="relative w-full">
        {icon !== undefined && renderIcon(icon, 14, 1.75, SLOT_ICON)}
        {input}
        {hasTrailing && (
          <span ref={slotRef} className={SLOT_TRAILING}>
            {trailing}
          </span>
        )}
      </div>
      {limit.note}
    </>
  );
}
