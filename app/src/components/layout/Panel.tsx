import type { HTMLAttributes, ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { MONO_LABEL, MONO_NUM } from '@/components/ui/variants';

export type PanelTone = 'default' | 'quiet' | 'accent' | 'signature' | 'warm' | 'cool' | 'danger';
export type PanelPadding = 'none' | 'sm' | 'md' | 'lg';

interface ToneLook {
  box: string;
  /** Hairline and label colour of header and footer. */
  rule: string;
  label: string;
  muted: string;
}

const TONES: Record<PanelTone, ToneLook> = {
  default: { box: 'border-line bg-card text-fg shadow-sm', rule: 'border-line', label: 'text-fg-muted', muted: 'text-fg-muted' },
  quiet: { box: 'border-line-faint bg-sunken text-fg shadow-none', rule: 'border-line-faint', label: 'text-fg-muted', muted: 'text-fg-muted' },
  // The inverted fill in the light palette. In the dark one the inverted fill
  // is a cream block among dark surfaces, so there the panel keeps the
  // theme's raised surface and says "the one that matters" with the
  // signature hue on its edge and its label instead.
  accent: {
    box: 'border-transparent bg-fill text-fg-inverted shadow-none [[data-theme=dark]_&]:border-accent-mark [[data-theme=dark]_&]:bg-card [[data-theme=dark]_&]:text-fg',
    rule: 'border-fg-inverted/20 [[data-theme=dark]_&]:border-line',
    label: 'text-fg-inverted/70 [[data-theme=dark]_&]:text-accent-text',
    muted: 'text-fg-inverted/70 [[data-theme=dark]_&]:text-fg-muted',
  },
  // On the category grounds --fg-muted lands under 4.5:1, so secondary text takes the family's own tone.
  signature: {
    box: 'border-accent-text/30 bg-accent-surface text-fg shadow-sm',
    rule: 'border-accent-text/30',
    label: 'text-accent-text',
    muted: 'text-accent-text',
  },
  warm: {
    box: 'border-accent-warm-text/30 bg-accent-warm-surface text-fg shadow-sm',
    rule: 'border-accent-warm-text/30',
    label: 'text-accent-warm-text',
    muted: 'text-accent-warm-text',
  },
  cool: {
    box: 'border-accent-cool-text/30 bg-accent-cool-surface text-fg shadow-sm',
    rule: 'border-accent-cool-text/30',
    label: 'text-accent-cool-text',
    muted: 'text-accent-cool-text',
  },
  danger: {
    box: 'border-danger-text/30 bg-danger-surface text-fg shadow-sm',
    rule: 'border-danger-text/30',
    label: 'text-danger-text',
    muted: 'text-fg-muted',
  },
};

const PADDING: Record<PanelPadding, string> = { none: 'p-0', sm: 'p-3', md: 'p-4', lg: 'p-5' };

/** The muted body-text colour that reads on a panel of this tone. */
export function panelMuted(tone: PanelTone): string {
  return TONES[tone].muted;
}

export interface PanelProps extends Omit<HTMLAttributes<HTMLElement>, 'title'> {
  title?: ReactNode;
  /** Sets the tag only. */
  level?: 2 | 3 | 4;
  /** A count, a version, a stage. */
  meta?: ReactNode;
  actions?: ReactNode;
  footer?: ReactNode;
  tone?: PanelTone;
  padding?: PanelPadding;
  as?: 'section' | 'div';
  children?: ReactNode;
}

/** The page card a block of a screen sits on. */
export function Panel({
  title,
  level = 3,
  meta,
  actions,
  footer,
  tone = 'default',
  padding = 'md',
  as: Tag = 'section',
  className,
  children,
  ...rest
}: PanelProps) {
  const look = TONES[tone];
  const Heading = `h${level}` as 'h2' | 'h3' | 'h4';
  const hasHeader = title !== undefined || actions !== undefined;
  return (
    <Tag {...rest} className={cn('flex min-w-0 flex-col overflow-hidden rounded-lg border', look.box, className)}>
      {hasHeader && (
        // Wrapping: where the actions leave the title too little room, they take the next line rather than cut it.
        <div className={cn('flex shrink-0 flex-wrap items-center gap-x-3 gap-y-2 border-b px-4 py-2.5', look.rule, look.label)}>
          {title !== undefined && <Heading className={cn(MONO_LABEL, 'min-w-0 truncate')}>{title}</Heading>}
          {meta !== undefined && <span className={cn(MONO_NUM, 'shrink-0 text-xs opacity-80')}>{meta}</span>}
          <span aria-hidden="true" className="h-px min-w-4 flex-1 bg-current opacity-20" />
          {actions !== undefined && <div className="flex shrink-0 items-center gap-2">{actions}</div>}
        </div>
      )}
      {/* May shrink to nothing, so a bounded scroller inside keeps its size in the packaged web view. */}
      <div className={cn('min-h-0 min-w-0 flex-auto', PADDING[padding])}>{children}</div>
      {footer !== undefined && (
        <div className={cn('shrink-0 border-t px-4 py-2.5 text-sm', look.rule, look.label)}>{footer}</div>
      )}
    </Tag>
  );
}
