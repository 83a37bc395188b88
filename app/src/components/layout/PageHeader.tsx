import type { ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { MONO_LABEL, PAGE_TITLE, PROSE } from '@/components/ui/variants';

export interface PageHeaderProps {
  title: ReactNode;
  /** The record's context (a client, a date, a stage, a RecordEyebrow): the only thing named above the title. */
  eyebrow?: ReactNode;
  /** The top bar holds the level-1 heading. */
  level?: 2 | 3;
  /** At most two sentences. */
  description?: ReactNode;
  /** Screen-level controls. */
  actions?: ReactNode;
  /**
   * The controls take a line of their own under the title, however much
   * room is beside it: for controls too wide to sit beside most titles,
   * so the header keeps one shape whatever the title and its context hold.
   */
  actionsBelow?: boolean;
  /** Chips, badges or a stage marker that belong to the title. */
  facts?: ReactNode;
  /** A StatRow. */
  stats?: ReactNode;
  className?: string;
}

/** Every screen starts the same way: context, title, description, facts, actions, a rule. */
export function PageHeader({ title, eyebrow, level = 2, description, actions, actionsBelow = false, facts, stats, className }: PageHeaderProps) {
  const Heading = level === 2 ? 'h2' : 'h3';
  return (
    <header className={cn('flex flex-col gap-4', className)}>
      <div className={cn('flex flex-wrap items-start justify-between gap-x-6 gap-y-3', actionsBelow && 'flex-col')}>
        <div className="flex min-w-0 flex-col gap-1.5">
          {eyebrow !== undefined && eyebrow !== null && <p className={cn(MONO_LABEL, 'text-fg-muted')}>{eyebrow}</p>}
          {/*
            The title keeps its own direction inside a heading that keeps the
            page's: a right-to-left name reads right to left, and its lines
            still start at the page's margin like every other title.
          */}
          <Heading className={cn(PAGE_TITLE, '[overflow-wrap:anywhere]')}>
            <span dir="auto">{title}</span>
          </Heading>
          {description !== undefined && (
            <p className={cn(PROSE, 'mt-0.5 text-base leading-[1.7] text-fg-muted')}>{description}</p>
          )}
          {facts !== undefined && <div className="mt-1.5 flex flex-wrap items-center gap-x-3 gap-y-1">{facts}</div>}
        </div>
        {/* Never wider than the header, so a long control wraps inside it rather than pushing the rest out of view. */}
        {actions !== undefined && <div className="flex max-w-full shrink-0 flex-wrap items-center gap-2">{actions}</div>}
      </div>
      <div aria-hidden="true" className="h-px w-full bg-line" />
      {stats}
    </header>
  );
}
