import { cn } from '@/lib/cn';

export interface SpinnerProps {
  /** Diameter in px. */
  size?: number;
  /** When given, the spinner becomes a status with this as its spoken text. */
  label?: string;
  className?: string;
}

/** A busy control's ring. Paints in the current text colour. */
export function Spinner({ size = 14, label, className }: SpinnerProps) {
  const ring = (
    <svg
      width={size}
      height={size}
      viewBox="0 0 16 16"
      fill="none"
      aria-hidden="true"
      className={cn('ui-spin shrink-0', label === undefined && className)}
    >
      <circle cx="8" cy="8" r="6.5" stroke="currentColor" strokeWidth="1.5" opacity="0.25" />
      <path d="M8 1.5 A6.5 6.5 0 0 1 14.5 8" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
    </svg>
  );
  if (label === undefined) return ring;
  return (
    <span role="status" className={cn('inline-flex items-center gap-2', className)}>
      {ring}
      <span className="sr-only">{label}</span>
    </span>
  );
}

export interface ProgressDotsProps {
  label?: string;
  className?: string;
}

const DOT_DELAYS = ['0ms', '160ms', '320ms'];

/** Three breathing dots for indeterminate work expected to take a moment. */
export function ProgressDots({ label, className }: ProgressDotsProps) {
  return (
    <span
      role={label !== undefined ? 'status' : undefined}
      aria-hidden={label === undefined ? true : undefined}
      className={cn('inline-flex items-center gap-1', className)}
    >
      {DOT_DELAYS.map((delay) => (
        <span
          key={delay}
          aria-hidden="true"
          className="ui-dot size-1 rounded-full bg-current"
          style={{ animationDelay: delay }}
        />
      ))}
      {label !== undefined && <span className="sr-only">{label}</span>}
    </span>
  );
}
