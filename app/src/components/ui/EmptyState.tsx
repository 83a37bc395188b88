import type { ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { renderIcon, type IconSource } from './icon';

export interface EmptyStateProps {
  /** What is empty, in sentence case. */
  title: string;
  icon?: IconSource;
  /** Why, and what fills it. */
  description?: ReactNode;
  /** Omitted when the fix lives outside the application. */
  action?: ReactNode;
  /** "sm" inside a card or table, "md" for a whole screen. */
  size?: 'sm' | 'md';
  className?: string;
}

export function EmptyState({ title, icon, description, action, size = 'md', className }: EmptyStateProps) {
  return (
    <div className={cn('flex flex-col items-start gap-3', size === 'sm' ? 'px-4 py-8' : 'px-6 py-14', className)}>
      {icon !== undefined && renderIcon(icon, size === 'sm' ? 18 : 22, 1.5, 'text-fg-faint')}
      <div className="flex max-w-prose flex-col gap-1.5">
        <p className="font-body text-lg font-medium text-fg">{title}</p>
        {description !== undefined && <div className="text-fg-muted">{description}</div>}
        {action !== undefined && <div className="mt-1 flex flex-wrap items-center gap-2">{action}</div>}
      </div>
    </div>
  );
}
