import { useId, type AriaAttributes, type ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { lockedHandlers } from './choiceSet';
import { useFieldGroup } from './field';
import { MONO_LABEL, TRANSITION } from './variants';

export interface SegmentOption {
  value: string;
  label: ReactNode;
  /** The segment's native tooltip. */
  title?: string;
  disabled?: boolean;
}

export interface SegmentedControlProps {
  options: SegmentOption[];
  name?: string;
  value?: string;
  defaultValue?: string;
  onValueChange?: (value: string) => void;
  size?: 'sm' | 'md';
  mono?: boolean;
  fullWidth?: boolean;
  disabled?: boolean;
  locked?: boolean;
  className?: string;
  'aria-labelledby'?: string;
  'aria-describedby'?: string;
  'aria-invalid'?: AriaAttributes['aria-invalid'];
  'aria-required'?: AriaAttributes['aria-required'];
}

/** Two to four states shown at once, on native radios painted as a track. */
export function SegmentedControl({
  options,
  name,
  value,
  defaultValue,
  onValueChange,
  size = 'md',
  mono = false,
  fullWidth = false,
  disabled = false,
  locked = false,
  className,
  'aria-labelledby': labelledBy,
  'aria-describedby': describedBy,
  'aria-invalid': ariaInvalid,
  'aria-required': ariaRequired,
}: SegmentedControlProps) {
  const generated = useId();
  const groupName = name ?? generated;
  const wiring = useFieldGroup({
    'aria-labelledby': labelledBy,
    'aria-describedby': describedBy,
    'aria-invalid': ariaInvalid,
    'aria-required': ariaRequired,
  });
  return (
    <div
      role="radiogroup"
      aria-disabled={locked || undefined}
      aria-readonly={locked || undefined}
      {...wiring}
      {...lockedHandlers(locked)}
      className={cn(
        'gap-0.5 rounded-pill border border-line-control bg-bg-sunken p-0.5',
        fullWidth ? 'flex w-full' : 'inline-flex self-start',
        className,
      )}
    >
      {options.map((option) => {
        const off = disabled || option.disabled === true;
        return (
          <label
            key={option.value}
            title={option.title}
            className={cn(
              'relative inline-flex select-none items-center justify-center gap-1.5 whitespace-nowrap rounded-pill px-3',
              size === 'sm' ? 'h-7' : 'h-8',
              mono ? MONO_LABEL : 'font-medium',
              fullWidth && 'flex-1',
              TRANSITION,
              off
                ? 'cursor-not-allowed text-fg-faint'
                : locked
                  ? 'cursor-default text-fg-faint'
                  : 'cursor-pointer text-fg-muted hover:bg-bg-hover hover:text-fg',
              'has-[:checked]:bg-card has-[:checked]:text-fg has-[:checked]:shadow-sm',
              'has-[:focus-visible]:shadow-[0_0_0_2px_var(--bg-sunken),0_0_0_4px_var(--focus-ring)]',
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
            {option.label}
          </label>
        );
      })}
    </div>
  );
}
