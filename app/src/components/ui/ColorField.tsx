import { useEffect, useId, useRef, useState, type AriaAttributes } from 'react';
import { cn } from '@/lib/cn';
import { useFieldControl, resolveInvalid } from './field';
import { CONTROL_BASE, CONTROL_HEIGHT, CONTROL_INVALID, MONO_NUM, TRANSITION, type Size } from './variants';

/**
 * A colour as "#rrggbb": trims, drops one leading "#", doubles each digit of
 * a three-digit form, lower-cases. Anything else is no colour.
 */
export function normalizeHex(input: string): string | undefined {
  let text = input.trim();
  if (text.startsWith('#')) text = text.slice(1);
  if (/^[0-9a-fA-F]{3}$/.test(text)) {
    return `#${[...text].map((d) => d + d).join('')}`.toLowerCase();
  }
  if (/^[0-9a-fA-F]{6}$/.test(text)) return `#${text.toLowerCase()}`;
  return undefined;
}

export interface ColorFieldProps {
  /** A normalised colour, or "" for none. */
  value: string;
  /** Hears only "" or a normalised "#rrggbb". */
  onValueChange: (value: string) => void;
  size?: Size;
  disabled?: boolean;
  pickerLabel?: string;
  placeholder?: string;
  invalid?: boolean;
  id?: string;
  'aria-describedby'?: string;
  'aria-invalid'?: AriaAttributes['aria-invalid'];
  'aria-required'?: AriaAttributes['aria-required'];
  className?: string;
  /**
   * Report a string that is not a colour as typed, instead of holding it here
   * alone: the owner keeps it (and this field shows it again, flagged) until it
   * becomes a colour, so a half-typed or worded colour survives this field's
   * unmounting. Without it the field reports only "" or "#rrggbb".
   */
  keepInvalid?: boolean;
}

/** The inline sentence under a field whose text is not a colour. */
export function notAColourSentence(text: string): string {
  return `“${text.trim()}” is not a colour yet — type its hex code, three or six digits, as #1b2a41.`;
}

const isUncoloured = (text: string) => text.trim() !== '' && normalizeHex(text) === undefined;

const SWATCH_HEIGHT: Record<Size, string> = { sm: 'h-8', md: 'h-9', lg: 'h-10' };

export function ColorField({
  value,
  onValueChange,
  size = 'md',
  disabled = false,
  pickerLabel = 'Pick a colour',
  placeholder = '#rrggbb',
  invalid,
  id,
  'aria-describedby': describedBy,
  'aria-invalid': ariaInvalid,
  'aria-required': ariaRequired,
  className,
  keepInvalid = false,
}: ColorFieldProps) {
  const pickerId = useId();
  const errorId = useId();
  const explicitInvalid = resolveInvalid(invalid, ariaInvalid);
  const wiring = useFieldControl({
    id,
    'aria-describedby': describedBy,
    'aria-invalid': explicitInvalid,
    'aria-required': ariaRequired,
  });
  const [text, setText] = useState(value);
  const [localInvalid, setLocalInvalid] = useState(() => isUncoloured(value));
  // What this field last reported. When the owner echoes it back as the new
  // value, the typed text stays as typed: "#abc" on its way to "#abc123"
  // must not be rewritten to "#aabbcc" under the user's fingers. Any other
  // change of value is an outside reset and wins over a half-typed string.
  const lastReported = useRef<string | undefined>(undefined);

  useEffect(() => {
    if (value === lastReported.current) return;
    lastReported.current = undefined;
    setText(value);
    setLocalInvalid(isUncoloured(value));
  }, [value]);

  const commit = (raw: string) => {
    setText(raw);
    if (raw.trim() === '') {
      setLocalInvalid(false);
      lastReported.current = '';
      onValueChange('');
      return;
    }
    const normalized = normalizeHex(raw);
    if (normalized === undefined) {
      setLocalInvalid(true);
      if (keepInvalid) {
        lastReported.current = raw;
        onValueChange(raw);
      }
      return;
    }
    setLocalInvalid(false);
    lastReported.current = normalized;
    onValueChange(normalized);
  };

  const showInvalid = wiring['aria-invalid'] === true || localInvalid;
  const textInvalid = explicitInvalid !== undefined ? explicitInvalid : localInvalid ? true : wiring['aria-invalid'];
  const swatch = value !== '' && normalizeHex(value) !== undefined ? value : '';

  return (
    <div className={cn('flex w-full flex-col gap-1', className)}>
      <div className="flex w-full items-center gap-2">
        <label
          htmlFor={pickerId}
          className={cn(
            'relative w-9 shrink-0 rounded-md border',
            SWATCH_HEIGHT[size],
            TRANSITION,
            disabled ? 'cursor-not-allowed border-line' : 'cursor-pointer border-line-control hover:border-fg',
            swatch === '' && 'bg-bg-sunken',
            'has-[:focus-visible]:shadow-[0_0_0_2px_var(--bg),0_0_0_4px_var(--focus-ring)]',
          )}
          style={swatch !== '' ? { backgroundColor: swatch } : undefined}
        >
          <input
            id={pickerId}
            type="color"
            className="sr-only"
            aria-label={pickerLabel}
            value={swatch === '' ? '#000000' : swatch}
            disabled={disabled}
            onChange={(event) => commit(event.target.value)}
          />
        </label>
        <input
          type="text"
          {...wiring}
          aria-invalid={textInvalid}
          aria-describedby={localInvalid ? [wiring['aria-describedby'], errorId].filter(Boolean).join(' ') : wiring['aria-describedby']}
          value={text}
          placeholder={placeholder}
          disabled={disabled}
          autoCapitalize="off"
          autoCorrect="off"
          spellCheck={false}
          onChange={(event) => commit(event.target.value)}
          className={cn(CONTROL_BASE, CONTROL_HEIGHT[size], MONO_NUM, 'px-3', showInvalid && CONTROL_INVALID)}
        />
      </div>
      {localInvalid && (
        <p id={errorId} className="text-sm text-danger-text">
          {notAColourSentence(text)}
        </p>
      )}
    </div>
  );
}
