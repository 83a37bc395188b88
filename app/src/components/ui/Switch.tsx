import type { ComponentPropsWithRef, ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { useFieldControl } from './field';
import { FOCUS_PROXY, TRANSITION } from './variants';

export interface SwitchProps extends Omit<ComponentPropsWithRef<'input'>, 'type' | 'children'> {
  children?: ReactNode;
  description?: ReactNode;
  labelPosition?: 'start' | 'end';
}

/** An on/off setting that takes effect at once; a value a form saves later is a Checkbox. */
export function Switch({
  children,
  description,
  labelPosition = 'end',
  disabled = false,
  className,
  id,
  'aria-describedby': describedBy,
  'aria-invalid': ariaInvalid,
  'aria-required': ariaRequired,
  ...rest
}: SwitchProps) {
  const wiring = useFieldControl({ id, 'aria-describedby': describedBy, 'aria-invalid': ariaInvalid, 'aria-required': ariaRequired });
  const text = (children !== undefined || description !== undefined) && (
    <span className="flex flex-col gap-0.5">
      {children !== undefined && <span className={disabled ? 'text-fg-faint' : 'text-fg'}>{children}</span>}
      {description !== undefined && <span className={disabled ? 'text-fg-faint' : 'text-fg-muted'}>{description}</span>}
    </span>
  );
  return (
    <label
      className={cn(
        'group relative flex min-h-8 items-center gap-3 py-1.5',
        labelPosition === 'start' && 'justify-between',
        disabled ? 'cursor-not-allowed' : 'cursor-pointer',
        className,
      )}
    >
      {labelPosition === 'start' && text}
      <input {...rest} {...wiring} type="checkbox" role="switch" disabled={disabled} className="peer sr-only" />
      <span
        aria-hidden="true"
        className={cn(
          'relative h-5 w-9 shrink-0 rounded-full border border-line-control bg-bg-sunken',
          TRANSITION,
          FOCUS_PROXY,
          '[input:checked~&]:border-fill [input:checked~&]:bg-fill',
          !disabled && 'group-hover:border-fg',
          disabled && 'border-line [input:checked~&]:border-line [input:checked~&]:bg-bg-sunken',
        )}
      >
        <span
          className={cn(
            'absolute start-0.5 top-0.5 size-3.5 rounded-full bg-fg-muted',
            'transition-[inset-inline-start,background-color] duration-(--dur-fast) ease-settle',
            '[input:checked~*_&]:start-[18px] [input:checked~*_&]:bg-bg',
            disabled && 'bg-fg-faint [input:checked~*_&]:bg-fg-faint',
          )}
        />
      </span>
      {labelPosition === 'end' && text}
    </label>
  );
}
