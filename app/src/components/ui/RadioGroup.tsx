import { useId, type AriaAttributes, type ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { lockedHandlers } from './choiceSet';
import { useFieldGroup } from './field';
import { FOCUS_PROXY, TRANSITION } from './variants';

export interface RadioOption {
  value: string;
  label: ReactNode;
  description?: ReactNode;
  disabled?: boolean;
}

export interface RadioGroupProps {
  options: RadioOption[];
  name?: string;
  value?: string;
  defaultValue?: string;
  onValueChange?: (value: string) => void;
  orientation?: 'vertical' | 'horizontal';
  disabled?: boolean;
  /** Settled, not unavailable: focusable and announced, but refuses change. */
  locked?: boolean;
  className?: string;
  'aria-labelledby'?: string;
  'aria-describedby'?: string;
  'aria-invalid'?: AriaAttributes['aria-invalid'];
  'aria-required'?: AriaAttributes['aria-required'];
}

/** Native radios for options that each deserve a sentence. */
export function RadioGroup({
  options,
  name,
  value,
  defaultValue,
  onValueChange,
  orientation = 'vertical',
  disabled = false,
  locked = false,
  className,
  'aria-labelledby': labelledBy,
  'aria-describedby': describedBy,
  'aria-invalid': ariaInvalid,
  'aria-required': ariaRequired,
}: RadioGroupProps) {
  const generated = useId();
  const groupName = name ?? generated;
  const wiring = useFieldGroup({
    'aria-labelledby': labelledBy,
    'aria-describedby': describedBy,
    'aria-invalid': ariaInvalid,
    'aria-required': ariaRequired,
  });
  const chosen = value ?? defaultValue;
  return (
    <div
      role="radiogroup"
      aria-orientation={orientation}
      aria-disabled={locked || undefined}
      aria-readonly={locked || undefined}
      {...wiring}
      {...lockedHandlers(locked)}
      className={cn(orientation === 'vertical' ? 'flex flex-col gap-0.5' : 'flex flex-wrap gap-x-6', className)}
    >
      {options.map((option) => {
        const off = disabled || option.disabled === true;
        const faint = off || (locked && option.value !== chosen);
        return (
          <label
            key={option.value}
            className={cn(
              'group relative flex min-h-8 items-start gap-2.5 py-1.5',
              off ? 'cursor-not-allowed' : locked ? 'cursor-default' : 'cursor-pointer',
            )}
          >
            <input
              type="radio"
              className="sr-only"
              name={groupName}
              value={option.value}
              disabled={off}
              {...(value !== undefined ? { checked: value === option.value } : { defaultChecked: defaultValue === option.value })}
              onChange={(event) => {
                if (locked || !event.target.checked) return;
                onValueChange?.(option.value);
              }}
            />
            <span
              aria-hidden="true"
              className={cn(
                'mt-px flex size-4 shrink-0 items-center justify-center rounded-full border bg-bg-sunken',
                TRANSITION,
                FOCUS_PROXY,
                locked || off ? 'border-line' : 'border-line-control group-hover:border-fg',
                '[input:checked~&]:border-fill',
              )}
            >
              <span
                className={cn(
                  'size-1.5 scale-0 rounded-full',
                  off ? 'bg-fg-faint' : 'bg-fill',
                  'transition-transform duration-(--dur-fast) ease-settle [input:checked~*_&]:scale-100',
                )}
              />
            </span>
            <span className="flex flex-col gap-0.5">
              <span className={faint ? 'text-fg-faint' : 'text-fg'}>{option.label}</span>
              {option.description !== undefined && (
                <span className={faint ? 'text-fg-faint' : 'text-fg-muted'}>{option.description}</span>
              )}
            </span>
          </label>
        );
      })}
    </div>
  );
}
