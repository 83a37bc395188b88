import type { ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { HERO_NUM, MONO_LABEL, type Tone } from '@/components/ui/variants';

const VALUE_TONE: Record<Tone, string> = {
  neutral: 'text-fg',
  ok: 'text-ok-text',
  warn: 'text-warn-text',
  danger: 'text-danger-text',
};

export interface StatTileProps {
  label: ReactNode;
  /** Already formatted; a tile never fetches. */
  value: ReactNode;
  hint?: ReactNode;
  /** A claim: warn means something here needs a person. Most tiles are neutral. */
  tone?: Tone;
  /** The one inverted tile of a row, for the figure the screen is about. */
  emphasis?: boolean;
  /** The hint wraps onto more lines instead of being cut: for hints a reader needs whole. */
  wrapHint?: boolean;
  className?: string;
}

export function StatTile({ label, value, hint, tone = 'neutral', emphasis = false, wrapHint = false, className }: StatTileProps) {
  return (
    <div
      className={cn(
        'flex flex-col gap-1 rounded-lg border px-4 py-3 shadow-sm',
        emphasis ? 'border-transparent bg-fill text-fg-inverted' : 'border-line bg-card',
        className,
      )}
    >
      <div className={cn(MONO_LABEL, emphasis ? 'text-fg-inverted/70' : 'text-fg-muted')}>{label}</div>
      <div className={cn(HERO_NUM, 'text-2xl leading-none', emphasis ? 'text-fg-inverted' : VALUE_TONE[tone])}>{value}</div>
      {hint !== undefined && (
        <div
          title={typeof hint === 'string' && !wrapHint ? hint : undefined}
          className={cn(wrapHint ? 'text-pretty' : 'truncate', 'text-sm', emphasis ? 'text-fg-inverted/70' : 'text-fg-muted')}
        >
          {hint}
        </div>
      )}
    </div>
  );
}

/** As many equal columns as fit at 10rem each, so three facts and five both fill the measure. */
export function StatRow({ children, className }: { children: ReactNode; className?: string }) {
  return <div className={cn('grid grid-cols-[repeat(auto-fit,minmax(10rem,1fr))] gap-3', className)}>{children}</div>;
}
