import type { ReactNode } from 'react';
import { X } from 'lucide-react';
import { cn } from '@/lib/cn';
import { renderIcon, type IconSource } from './icon';
import { MONO_LABEL, TONE_BORDER, TONE_SURFACE, TONE_TEXT, type Tone } from './variants';

export interface BadgeProps {
  tone?: Tone;
  variant?: 'soft' | 'outline';
  size?: 'sm' | 'md';
  icon?: IconSource;
  /** Visually hidden text read before the content, such as "Gate status:". */
  srPrefix?: string;
  className?: string;
  children: ReactNode;
}

function badgeClasses(tone: Tone, variant: 'soft' | 'outline', size: 'sm' | 'md') {
  return cn(
    MONO_LABEL,
    'inline-flex shrink-0 items-center justify-center gap-1.5 whitespace-nowrap rounded-pill border',
    size === 'sm' ? 'h-5 px-2' : 'h-6 px-2.5',
    TONE_TEXT[tone],
    TONE_BORDER[tone],
    variant === 'soft' ? TONE_SURFACE[tone] : 'bg-transparent',
    variant === 'outline' && tone === 'neutral' && 'text-fg',
  );
}

/** A state in a word ("PASS", "BLOCKED", a version), never decoration. */
export function Badge({ tone = 'neutral', variant = 'soft', size = 'sm', icon, srPrefix, className, children }: BadgeProps) {
  return (
    <span className={cn(badgeClasses(tone, variant, size), className)}>
      {icon !== undefined && renderIcon(icon, 11, 2)}
      {srPrefix !== undefined && <span className="sr-only">{srPrefix} </span>}
      {children}
    </span>
  );
}

export interface ChipProps {
  label: string;
  onRemove?: () => void;
  tone?: Tone;
  variant?: 'soft' | 'outline';
  icon?: IconSource;
  className?: string;
}

/** A badge that can be taken off again: filter pills, selected owners, asset tags. */
export function Chip({ label, onRemove, tone = 'neutral', variant = 'soft', icon, className }: ChipProps) {
  return (
    <span className={cn(badgeClasses(tone, variant, 'md'), onRemove && 'pe-0.5', className)}>
      {icon !== undefined && renderIcon(icon, 11, 2)}
      {label}
      {onRemove && (
        <button
          type="button"
          aria-label={`Remove ${label}`}
          onClick={onRemove}
          className={cn(
            // The ::before extension makes a 32 px hit target around the 20 px circle.
            'relative ms-0.5 inline-flex size-5 items-center justify-center rounded-full opacity-60 before:absolute before:-inset-1.5 before:content-[""] hover:bg-bg-hover hover:opacity-100',
          )}
        >
          <X size={12} strokeWidth={2} aria-hidden="true" />
        </button>
      )}
    </span>
  );
}
