import type { ComponentPropsWithRef, ReactNode } from 'react';
import { ChevronDown } from 'lucide-react';
import { cn } from '@/lib/cn';
import { useFieldControl, resolveInvalid } from './field';
import { CONTROL_BASE, CONTROL_HEIGHT, CONTROL_INVALID, type Size } from './variants';

export interface SelectOption {
  value: string;
  label: string;
  disabled?: boolean;
}

export interface SelectProps extends Omit<ComponentPropsWithRef<'select'>, 'size'> {
  size?: Size;
  options?: SelectOption[];
  /** Rendered as a first, disabled option with the empty value. */
  placeholder?: string;
  invalid?: boolean;
  children?: ReactNode;
}

/** A native select: the platform's own popup and keys, with a skinned closed state. */
export function Select({
  size = 'md',
  options,
  placeholder,
  invalid,
  value,
  className,
  children,
  id,
  'aria-describedby': describedBy,
  'aria-invalid': ariaInvalid,
  'aria-required': ariaRequired,
  ...rest
}: SelectProps) {
  const wiring = useFieldControl({
    id,
    'aria-describedby': describedBy,
    'aria-invalid': resolveInvalid(invalid, ariaInvalid),
    'aria-required': ariaRequired,
  });
  const showingPlaceholder = placeholder !== undefined && value === '';
  return (
    <div className="relative w-full">
      <select
        {...rest}
        {...wiring}
        value={value}
        className={cn(
          CONTROL_BASE,
          CONTROL_HEIGHT[size],
          'cursor-pointer appearance-none ps-3 pe-8',
          showingPlaceholder && 'text-fg-muted',
          wiring['aria-invalid'] === true && CONTROL_INVALID,
          className,
        )}
      >
        {placeholder !== undefined && (
          <option value="" disabled>
            {placeholder}
          </option>
        )}
        {options?.map((option) => (
          <option key={option.value} value={option.value} disabled={option.disabled}>
            {option.label}
          </option>
        ))}
        {children}
      </select>
      <ChevronDown
        size={14}
        strokeWidth={1.75}
        aria-hidden="true"
        className="pointer-events-none absolute end-3 top-1/2 -translate-y-1/2 text-fg-muted"
      />
    </div>
  );
}
