import type { ReactNode } from 'react';
import { cn } from '@/lib/cn';

/** Twelfths that give a usable column in the window the application opens at. */
export type Span = 3 | 4 | 6 | 8 | 9 | 12;

const SPAN: Record<Span, string> = {
  3: 'lg:col-span-3',
  4: 'lg:col-span-4',
  6: 'lg:col-span-6',
  8: 'lg:col-span-8',
  9: 'lg:col-span-9',
  12: 'lg:col-span-12',
};

export interface CardGridProps {
  children: ReactNode;
  gap?: 'md' | 'lg';
  className?: string;
}

/** One column below 64rem, twelve from it; cells keep their own heights. */
export function CardGrid({ children, gap = 'md', className }: CardGridProps) {
  return (
    <div className={cn('grid grid-cols-1 items-start lg:grid-cols-12', gap === 'md' ? 'gap-4' : 'gap-6', className)}>
      {children}
    </div>
  );
}

export interface GridCellProps {
  children: ReactNode;
  span?: Span;
  /** Two grid rows from 64rem on. */
  tall?: boolean;
  className?: string;
}

export function GridCell({ children, span = 12, tall = false, className }: GridCellProps) {
  return <div className={cn('col-span-1 min-w-0', SPAN[span], tall && 'lg:row-span-2', className)}>{children}</div>;
}
