// Small pieces every economics panel prints with: a labelled figure and a
// proportional bar.
import type { ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { MONO_NUM } from '@/components/ui';

export function Facts({ children }: { children: ReactNode }) {
  return <dl className="flex flex-col gap-1 text-sm">{children}</dl>;
}

export function Fact({ label, children }: { label: ReactNode; children: ReactNode }) {
  return (
    <div className="flex items-baseline justify-between gap-3">
      <dt className="text-fg-muted">{label}</dt>
      <dd className={cn(MONO_NUM, 'shrink-0 text-right whitespace-nowrap text-fg')}>{children}</dd>
    </div>
  );
}

/** A bar `share` (0..1) of the track wide, never thinner than `minPercent`. */
export function BarRow({ label, share, minPercent = 0, children }: { label: ReactNode; share: number; minPercent?: number; children: ReactNode }) {
  const percent = Math.max(minPercent, Math.min(100, Number.isFinite(share) ? share * 100 : 0));
  return (
    <li className="flex flex-col gap-0.5 text-sm">
      <div className="flex items-baseline justify-between gap-3">
        <span className="text-fg">{label}</span>
        <span className={cn(MONO_NUM, 'text-fg-muted')}>{children}</span>
      </div>
      <div className="h-1.5 rounded-full bg-sunken" aria-hidden="true">
        <div className="h-full rounded-full bg-accent-text" style={{ width: `${percent}%` }} />
      </div>
    </li>
  );
}

export function PanelNote({ children }: { children: ReactNode }) {
  return <p className="mt-3 text-xs text-fg-muted">{children}</p>;
}
