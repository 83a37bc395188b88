import type { ComponentPropsWithRef } from 'react';
import { Calendar } from 'lucide-react';
import { cn } from '@/lib/cn';
import { useFieldControl, resolveInvalid } from './field';
import { SLOT_ICON } from './TextInput';
import { CONTROL_BASE, CONTROL_HEIGHT, CONTROL_INVALID, MONO_NUM, type Size } from './variants';

export interface DateFieldProps extends Omit<ComponentPropsWithRef<'input'>, 'size' | 'type'> {
  size?: Size;
  hideIcon?: boolean;
  invalid?: boolean;
}

/** A native date input; its value is passed through untouched ("" or year-month-day). */
export function DateField({
  size = 'md',
  hideIcon = false,
  invalid,
  className,
  id,
  'aria-describedby': describedBy,
  'aria-invalid': ariaInvalid,
  'aria-required': ariaRequired,
  ...rest
}: DateFieldProps) {
  const wiring = useFieldControl({
    id,
    'aria-describedby': describedBy,
    'aria-invalid': resolveInvalid(invalid, ariaInvalid),
    'aria-required': ariaRequired,
  });
  const input = (
    <input
      {...rest}
      {...wiring}
      type="date"
      className={cn(
        CONTROL_BASE,
        CONTROL_HEIGHT[size],
        MONO_NUM,
        'px-3',
        !hideIcon && 'ps-9',
        wiring['aria-invalid'] === true && CONTROL_INVALID,
        className,
      )}
    />
  );
  if (hideIcon) return input;
  return (
    <div className="relative w-full">
      <Calendar size={14} strokeWidth={1.75} aria-hidden="true" className={SLOT_ICON} />
      {input}
    </div>
  );
}
