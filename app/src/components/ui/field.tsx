import { createContext, useContext, type AriaAttributes, type ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { MONO_LABEL } from './variants';

/** What a FieldRow tells the controls inside it. */
export interface FieldWiring {
  controlId: string;
  labelId: string;
  /** Ids of the hint and the error that exist, hint first. */
  describedBy: string | undefined;
  invalid: boolean;
  required: boolean;
}

/** What a single-value control takes from a row. */
export interface FieldControlProps {
  id?: string;
  'aria-describedby'?: string;
  'aria-invalid'?: AriaAttributes['aria-invalid'];
  'aria-required'?: AriaAttributes['aria-required'];
}

/** What a composite control (a group of inputs) takes from a row. */
export interface FieldGroupProps {
  'aria-labelledby'?: string;
  'aria-describedby'?: string;
  'aria-invalid'?: AriaAttributes['aria-invalid'];
  'aria-required'?: AriaAttributes['aria-required'];
}

const FieldContext = createContext<FieldWiring | null>(null);

/** The row's wiring, or null outside a FieldRow. */
export function useFieldWiring(): FieldWiring | null {
  return useContext(FieldContext);
}

/**
 * A control's invalid state: its explicit flag when given, else what its raw
 * aria-invalid says (true, "true", "grammar" and "spelling" all count),
 * else absent.
 */
export function resolveInvalid(
  explicit: boolean | undefined,
  ariaInvalid: AriaAttributes['aria-invalid'] | undefined,
): boolean | undefined {
  if (explicit !== undefined) return explicit;
  if (ariaInvalid === true || ariaInvalid === 'true' || ariaInvalid === 'grammar' || ariaInvalid === 'spelling') {
    return true;
  }
  return undefined;
}

function joinIds(...parts: (string | undefined)[]): string | undefined {
  const ids = parts.filter((p): p is string => typeof p === 'string' && p.trim() !== '');
  return ids.length > 0 ? ids.join(' ') : undefined;
}

function dropAbsent<T extends object>(record: T): T {
  const out = {} as T;
  for (const [k, v] of Object.entries(record)) if (v !== undefined) (out as Record<string, unknown>)[k] = v;
  return out;
}

function mergeShared(own: FieldGroupProps | FieldControlProps, row: FieldWiring) {
  return {
    'aria-describedby': joinIds(own['aria-describedby'], row.describedBy),
    'aria-invalid': own['aria-invalid'] ?? (row.invalid ? true : undefined),
    'aria-required': own['aria-required'] ?? (row.required ? true : undefined),
  };
}

/** Merges a control's own wiring with the surrounding row's; explicit props win. */
export function useFieldControl(own: FieldControlProps): FieldControlProps {
  const row = useContext(FieldContext);
  if (!row) return own;
  return dropAbsent({ id: own.id ?? row.controlId, ...mergeShared(own, row) });
}

/** The same for composites, which the row names through aria-labelledby. */
export function useFieldGroup(own: FieldGroupProps): FieldGroupProps {
  const row = useContext(FieldContext);
  if (!row) return own;
  return dropAbsent({ 'aria-labelledby': own['aria-labelledby'] ?? row.labelId, ...mergeShared(own, row) });
}

export interface FieldRowProps {
  id: string;
  label: string;
  children: ReactNode;
  hint?: ReactNode;
  hintPlacement?: 'above' | 'below';
  error?: string;
  required?: boolean;
  badge?: ReactNode;
  /** "group" for a composite control named by aria-labelledby. */
  kind?: 'control' | 'group';
  layout?: 'stacked' | 'inline';
  /**
   * The longest error the row can show. Its room is kept below the control
   * from the start, so what sits below the row (a dialog's buttons) holds
   * still when the error appears and when it clears.
   */
  errorRoom?: string;
  className?: string;
}

/** The labelled row that wires a control for assistive technology. */
export function FieldRow({
  id,
  label,
  children,
  hint,
  hintPlacement = 'below',
  error,
  required = false,
  badge,
  kind = 'control',
  layout = 'stacked',
  errorRoom,
  className,
}: FieldRowProps) {
  const labelId = `${id}-label`;
  const hintId = `${id}-hint`;
  const errorId = `${id}-error`;
  const hasHint = hint !== undefined && hint !== null && hint !== false && hint !== '';
  const hasError = error !== undefined && error !== '';
  const wiring: FieldWiring = {
    controlId: id,
    labelId,
    describedBy: joinIds(hasHint ? hintId : undefined, hasError ? errorId : undefined),
    invalid: hasError,
    required,
  };
  const labelText = (
    <>
      {label}
      {required && (
        <span aria-hidden="true" className="ms-1 text-danger-text">
          *
        </span>
      )}
    </>
  );
  const hintNode = hasHint && (
    <p id={hintId} className="font-body text-fg-muted">
      {hint}
    </p>
  );
  return (
    <FieldContext.Provider value={wiring}>
      <div
        className={cn(
          layout === 'inline'
            ? 'grid grid-cols-[minmax(0,11rem)_minmax(0,1fr)] items-start gap-x-6 gap-y-2'
            : 'flex flex-col gap-2',
          className,
        )}
      >
        <div className="flex items-center gap-2">
          {kind === 'control' ? (
            <label id={labelId} htmlFor={id} className={cn(MONO_LABEL, 'text-fg')}>
              {labelText}
            </label>
          ) : (
            <span id={labelId} className={cn(MONO_LABEL, 'text-fg')}>
              {labelText}
            </span>
          )}
          {badge}
        </div>
        <div className="flex min-w-0 flex-col gap-1.5">
          {hintPlacement === 'above' && hintNode}
          {children}
          {hintPlacement === 'below' && hintNode}
          {errorRoom !== undefined ? (
            // The kept room is the longest error, laid out unseen in the same
            // cell as the one shown; drawn by CSS, it is no text of the page.
            <div className="grid">
              <span
                aria-hidden="true"
                data-room={errorRoom}
                className="invisible col-start-1 row-start-1 before:content-[attr(data-room)]"
              />
              {hasError && (
                <p id={errorId} className="col-start-1 row-start-1 text-danger-text">
                  {error}
                </p>
              )}
            </div>
          ) : (
            hasError && (
              <p id={errorId} className="text-danger-text">
                {error}
              </p>
            )
          )}
        </div>
      </div>
    </FieldContext.Provider>
  );
}
