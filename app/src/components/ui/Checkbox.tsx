import { useCallback, useEffect, useRef, type ComponentPropsWithRef, type ReactNode } from 'react';
import { Check, Minus } from 'lucide-react';
import { cn } from '@/lib/cn';
import { useFieldControl } from './field';
import { assignRef } from './refs';
import { FOCUS_PROXY, TRANSITION } from './variants';

export interface CheckboxProps extends Omit<ComponentPropsWithRef<'input'>, 'type' | 'children'> {
  children?: ReactNode;
  description?: ReactNode;
  /** Shown as "mixed"; never a state the user can choose. */
  indeterminate?: boolean;
}

export function Checkbox({
  children,
  description,
  indeterminate = false,
  disabled = false,
  className,
  ref,
  id,
  'aria-describedby': describedBy,
  'aria-invalid': ariaInvalid,
  'aria-required': ariaRequired,
  ...rest
}: CheckboxProps) {
  const wiring = useFieldControl({ id, 'aria-describedby': describedBy, 'aria-invalid': ariaInvalid, 'aria-required': ariaRequired });
  const inputRef = useRef<HTMLInputElement | null>(null);
  const setRef = useCallback(
    (el: HTMLInputElement | null) => {
      inputRef.current = el;
      assignRef(ref, el);
    },
    [ref],
  );
  useEffect(() => {
    if (inputRef.current) inputRef.current.indeterminate = indeterminate;
  }, [indeterminate]);

  return (
    <label
      className={cn(
        'group relative flex min-h-8 items-start gap-2.5 py-1.5',
        disabled ? 'cursor-not-allowed' : 'cursor-pointer',
        className,
      )}
    >
      <input {...rest} {...wiring} ref={setRef} type="checkbox" disabled={disabled} className="peer sr-only" />
      <span
        aria-hidden="true"
        className={cn(
          'mt-px flex size-4 shrink-0 items-center justify-center rounded-sm border border-line-control bg-bg-sunken text-fg-inverted',
          TRANSITION,
          FOCUS_PROXY,
          '[input:checked~&]:border-fill [input:checked~&]:bg-fill [input:checked~&>svg]:opacity-100',
          indeterminate && 'border-fill bg-fill',
          !disabled && 'group-hover:border-fg',
          disabled &&
            'border-line bg-bg-sunken text-fg-faint [input:checked~&]:border-line [input:checked~&]:bg-bg-sunken',
        )}
      >
        {indeterminate ? (
          <Minus size={11} strokeWidth={3} />
        ) : (
          <Check size={11} strokeWidth={3} className={cn('opacity-0', TRANSITION)} />
        )}
      </span>
      {(children !== undefined || description !== undefined) && (
        <span className="flex flex-col gap-0.5">
          {children !== undefined && <span className={disabled ? 'text-fg-faint' : 'text-fg'}>{children}</span>}
          {description !== undefined && (
            <span className={disabled ? 'text-fg-faint' : 'text-fg-muted'}>{description}</span>
          )}
        </span>
      )}
    </label>
  );
}
