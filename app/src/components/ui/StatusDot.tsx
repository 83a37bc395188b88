import { cn } from '@/lib/cn';
import { TONE_FILL, type Tone } from './variants';

export interface StatusDotProps {
  tone: Tone;
  label: string;
  showLabel?: boolean;
  /** Breathes; for "in progress" only. */
  pulse?: boolean;
  className?: string;
}

/** Six pixels of state where a badge would be too loud. The label is always there, seen or not. */
export function StatusDot({ tone, label, showLabel = false, pulse = false, className }: StatusDotProps) {
  return (
    <span className={cn('inline-flex items-center gap-2', className)}>
      <span aria-hidden="true" className={cn('size-1.5 shrink-0 rounded-full', TONE_FILL[tone], pulse && 'ui-dot')} />
      <span className={showLabel ? 'text-fg-muted' : 'sr-only'}>{label}</span>
    </span>
  );
}
