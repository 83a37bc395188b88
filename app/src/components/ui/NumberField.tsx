import type { ChangeEvent, ComponentPropsWithRef, KeyboardEvent, ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { useFieldControl, resolveInvalid } from './field';
import { SLOT_TRAILING } from './TextInput';
import { useTrailingPadding } from './trailingSlot';
import { CONTROL_BASE, CONTROL_HEIGHT, CONTROL_INVALID, MONO_NUM, type Size } from './variants';

export interface NumberFieldProps extends Omit<ComponentPropsWithRef<'input'>, 'size' | 'type'> {
  size?: Size;
  integer?: boolean;
  /** A unit such as "px" or "hrs". */
  trailing?: ReactNode;
  invalid?: boolean;
  /** The parsed value; null for a blank or unparseable box (a blank box is not a zero). */
  onValueChange?: (value: number | null) => void;
}

const REFUSED_INTEGER_KEYS = new Set(['.', 'e', 'E', ',']);

/** The number a number box holds, or null when it holds none. */
export function parseNumberInput(raw: string, integer: boolean): number | null {
  if (raw.trim() === '') return null;
  const parsed = integer ? Number.parseInt(raw, 10) : Number.parseFloat(raw);
  return Number.isNaN(parsed) ? null : parsed;
}

export function NumberField({
  size = 'md',
  integer = false,
  trailing,
  invalid,
  step,
  onChange,
  onValueChange,
  onKeyDown,
  className,
  style,
  id,
  'aria-describedby': describedBy,
  'aria-invalid': ariaInvalid,
  'aria-required': ariaRequired,
  ...rest
}: NumberFieldProps) {
  const wiring = useFieldControl({
    id,
    'aria-describedby': describedBy,
    'aria-invalid': resolveInvalid(invalid, ariaInvalid),
    'aria-required': ariaRequired,
  });
  const hasTrailing = trailing !== undefined && trailing !== null && trailing !== false;
  const { slotRef, paddingInlineEnd } = useTrailingPadding(hasTrailing);

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (integer && REFUSED_INTEGER_KEYS.has(event.key)) event.preventDefault();
    onKeyDown?.(event);
  };
  const handleChange = (event: ChangeEvent<HTMLInputElement>) => {
    onChange?.(event);
    onValueChange?.(parseNumberInput(event.target.value, integer));
  };

  const input = (
    <input
      inputMode={integer ? 'numeric' : 'decimal'}
      {...rest}
      {...wiring}
      type="number"
      step={step ?? (integer ? 1 : undefined)}
      onKeyDown={handleKeyDown}
      onChange={handleChange}
      style={paddingInlineEnd !== undefined ? { ...style, paddingInlineEnd } : style}
      className={cn(
        CONTROL_BASE,
        CONTROL_HEIGHT[size],
        MONO_NUM,
        'px-3',
        wiring['aria-invalid'] === true && CONTROL_INVALID,
        className,
      )}
    />
  );
  if (!hasTrailing) return input;
  return (
    <div className="relative w-full">
      {input}
      <span ref={slotRef} className={SLOT_TRAILING}>
        {trailing}
      </span>
    </div>
  );
}
