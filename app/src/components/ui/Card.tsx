import type { HTMLAttributes, ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { MONO_LABEL, TRANSITION } from './variants';

export type CardPadding = 'none' | 'sm' | 'md' | 'lg';

const PADDING: Record<CardPadding, string> = { none: 'p-0', sm: 'p-3', md: 'p-4', lg: 'p-6' };

export interface CardProps extends Omit<HTMLAttributes<HTMLElement>, 'title'> {
  padding?: CardPadding;
  as?: 'div' | 'li' | 'article';
  /** Replaces the native title attribute with a header. */
  title?: ReactNode;
  action?: ReactNode;
  footer?: ReactNode;
  /** A card that is itself clickable lifts on hover. */
  interactive?: boolean;
  children?: ReactNode;
}

/** Content placed in the application: project cards, form groups, evidence blocks. */
export function Card({
  padding = 'md',
  as: Tag = 'div',
  title,
  action,
  footer,
  interactive = false,
  className,
  children,
  ...rest
}: CardProps) {
  const framed = title !== undefined || footer !== undefined;
  return (
    <Tag
      {...rest}
      className={cn(
        'rounded-lg border border-line bg-card shadow-sm',
        interactive && cn('cursor-pointer hover:border-line-strong hover:bg-bg-hover hover:shadow-md', TRANSITION),
        framed ? 'flex flex-col' : PADDING[padding],
        className,
      )}
    >
      {framed ? (
        <>
          {title !== undefined && (
            <div className="flex items-center gap-3 border-b border-line px-4 py-2.5">
              <div className={cn(MONO_LABEL, 'min-w-0 flex-1 text-fg-muted')}>{title}</div>
              {action !== undefined && <div className="flex shrink-0 items-center gap-1">{action}</div>}
            </div>
          )}
          <div className={PADDING[padding]}>{children}</div>
          {footer !== undefined && <div className="border-t border-line px-4 py-2.5 text-fg-muted">{footer}</div>}
        </>
      ) : (
        children
      )}
    </Tag>
  );
}

export interface PanelProps extends HTMLAttributes<HTMLDivElement> {
  padding?: CardPadding;
  children?: ReactNode;
}

/** The chrome surface that floats over the application: popovers, rails, dialog insides. */
export function Panel({ padding = 'md', className, children, ...rest }: PanelProps) {
  return (
    <div
      {...rest}
      className={cn('rounded-lg border border-line-strong bg-bg-panel shadow-md', PADDING[padding], className)}
    >
      {children}
    </div>
  );
}
