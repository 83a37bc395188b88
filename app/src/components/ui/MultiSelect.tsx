import { useId, type AriaAttributes } from 'react';
import { cn } from '@/lib/cn';
import { useFieldGroup } from './field';
import { TRANSITION } from './variants';

export interface MultiSelectOption {
  value: string;
  label: string;
  disabled?: boolean;
}

export interface MultiSelectProps {
  value: string[];
  onValueChange: (value: string[]) => void;
  options: MultiSelectOption[];
  name?: string;
  disabled?: boolean;
  className?: string;
  'aria-labelledby'?: string;
  'aria-describedby'?: string;
  'aria-invalid'?: AriaAttributes['aria-invalid'];
  'aria-required'?: AriaAttributes['aria-required'];
}

/**
 * The list after toggling one option: checking appends it at the end (the
 * list keeps the order of checking), checking one already there changes
 * nothing, unchecking removes it.
 */
export function toggleSelection(list: readonly string[], option: string, on: boolean): string[] {
  if (on) return list.includes(option) ? [...list] : [...list, option];
  return list.filter((v) => v !== option);
}

export function MultiSelect({
  value,
  onValueChange,
  options,
  name,
  disabled = false,
  className,
  'aria-labelledby': labelledBy,
  'aria-describedby': describedBy,
  'aria-invalid': ariaInvalid,
  'aria-required': ariaRequired,
}: MultiSelectProps) {
  const generated = useId();
  const groupName = name ?? generated;
  const wiring = useFieldGroup({
    'aria-labelledby': labelledBy,
    'aria-describedby': describedBy,
    'aria-invalid': ariaInvalid,
    'aria-required': ariaRequired,
  });
  return (
    <div role="group" {...wiring} className={cn('flex flex-wrap gap-1.5', className)}>
      {options.map((option) => {
        const off = disabled || option.disabled === true;
        const checked = value.includes(option.value);
        return (
          <label
            key={option.value}
            className={cn(
              'relative inline-flex h-8 select-none items-center gap-1.5 whitespace-nowrap rounded-pill border px-3',
              TRANSITION,
              off
                ? 'cursor-not-allowed border-line text-fg-faint'
                : 'cursor-pointer border-line-control text-fg-muted hover:bg-bg-hover hover:text-fg',
              checked && 'border-fill bg-bg-selected text-fg',
              'has-[:focus-visible]:shadow-[0_0_0_2px_var(--bg-sunken),0_0_0_4px_var(--focus-ring)]',
            )}
          >
            <input
              type="checkbox"
              className="sr-only"
              name={groupName}
              value={option.value}
              checked={checked}
              disabled={off}
              onChange={(event) => onValueChange(toggleSelection(value, option.value, event.target.checked))}
            />
            {option.label}
          </label>
        );
      })}
    </div>
  );
}
