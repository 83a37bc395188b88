import type { ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { MONO_LABEL, MONO_NUM } from './variants';

export interface SectionHeadingProps {
  children: ReactNode;
  /** Sets the tag only; every level looks the same. */
  level?: 2 | 3 | 4;
  /** A count or a version. */
  meta?: ReactNode;
  action?: ReactNode;
  className?: string;
}

export function SectionHeading({ children, level = 2, meta, action, className }: SectionHeadingProps) {
  const Heading = `h${level}` as 'h2' | 'h3' | 'h4';
  return (
    <div className={cn('flex items-center gap-3', className)}>
      <Heading className={cn(MONO_LABEL, 'text-fg')}>{children}</Heading>
      {meta !== undefined && <span className={cn(MONO_NUM, 'text-xs text-fg-muted')}>{meta}</span>}
      <span aria-hidden="true" className="h-px flex-1 bg-line" />
      {action !== undefined && <div className="flex shrink-0 items-center gap-2">{action}</div>}
    </div>
  );
}
