import { cn } from '@/lib/cn';
import { MONO_LABEL } from './variants';

export interface DividerProps {
  orientation?: 'horizontal' | 'vertical';
  /** A labelled divider groups; a real heading is a SectionHeading. */
  label?: string;
  align?: 'start' | 'center';
  weight?: 'faint' | 'default' | 'strong';
  className?: string;
}

const WEIGHT = { faint: 'bg-line-faint', default: 'bg-line', strong: 'bg-line-strong' } as const;

/** The hairline, the house's primary structural device. */
export function Divider({ orientation = 'horizontal', label, align = 'start', weight = 'default', className }: DividerProps) {
  if (orientation === 'vertical') {
    return (
      <div role="separator" aria-orientation="vertical" className={cn('w-px self-stretch', WEIGHT[weight], className)} />
    );
  }
  if (label === undefined) {
    return (
      <div role="separator" aria-orientation="horizontal" className={cn('h-px w-full', WEIGHT[weight], className)} />
    );
  }
  const rule = <span className={cn('h-px flex-1', WEIGHT[weight])} />;
  return (
    <div role="separator" aria-orientation="horizontal" aria-label={label} className={cn('flex w-full items-center gap-3', className)}>
      {align === 'center' && rule}
      <span aria-hidden="true" className={cn(MONO_LABEL, 'text-fg-muted')}>
        {label}
      </span>
      {rule}
    </div>
  );
}
