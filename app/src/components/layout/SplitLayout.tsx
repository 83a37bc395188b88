import type { ReactNode } from 'react';
import { cn } from '@/lib/cn';

export interface SplitLayoutProps {
  /** The subject. */
  children: ReactNode;
  /** The margin: reference, summary and provenance, never a control the screen needs. */
  aside: ReactNode;
  width?: 'sm' | 'md' | 'lg';
  className?: string;
}

const COLUMNS = {
  sm: 'xl:grid-cols-[minmax(0,1fr)_17rem]',
  md: 'xl:grid-cols-[minmax(0,1fr)_20rem]',
  lg: 'xl:grid-cols-[minmax(0,1fr)_24rem]',
} as const;

/** Main region and margin side by side from 80rem; below it the margin follows the main region. */
export function SplitLayout({ children, aside, width = 'md', className }: SplitLayoutProps) {
  return (
    <div className={cn('grid grid-cols-1 items-start gap-6', COLUMNS[width], className)}>
      <div className="flex min-w-0 flex-col gap-6">{children}</div>
      <aside className="flex min-w-0 flex-col gap-4">{aside}</aside>
    </div>
  );
}
