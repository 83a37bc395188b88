import { CircleCheck } from 'lucide-react';
import { Panel } from '@/components/layout/Panel';
import { EmptyState } from '@/components/ui/EmptyState';
import { StatusDot } from '@/components/ui/StatusDot';
import { MONO_LABEL, TRANSITION, type Tone } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { NEEDS_GROUP_LABELS, NEEDS_GROUP_ORDER, needsHref, type NeedsRow, type NeedsSeverity } from './needs';

export const NEEDS_EMPTY_TITLE = 'Nothing needs you';
export const NEEDS_EMPTY_SENTENCE =
  'No money past its date, no paper waiting, nothing stalled. The board is where the day goes next.';

export const SEVERITY_TONE: Readonly<Record<NeedsSeverity, Tone>> = { urgent: 'danger', attention: 'warn', calm: 'neutral' };

export interface NeedsAttentionPanelProps {
  rows: readonly NeedsRow[];
  count?: number;
}

function NeedsCard({ row }: { row: NeedsRow }) {
  return (
    <li
      className={cn(
        'relative flex items-start gap-3 rounded-md border border-line bg-card px-3 py-2.5',
        'hover:border-line-strong focus-within:outline-2 focus-within:outline-offset-2 focus-within:outline-(--focus-ring)',
        TRANSITION,
      )}
    >
      <StatusDot tone={SEVERITY_TONE[row.severity]} label={row.severity} className="mt-1.5" />
      <div className="flex min-w-0 flex-1 flex-col gap-0.5">
        <a href={needsHref(row.to)} className="font-medium text-fg after:absolute after:inset-0 after:content-[''] focus-visible:outline-none">
          {row.title}
        </a>
        <span className="text-sm text-fg-muted">{row.detail}</span>
      </div>
      <span aria-hidden="true" className={cn(MONO_LABEL, 'shrink-0 self-center text-fg-muted')}>
        {row.action}
      </span>
    </li>
  );
}

/** The application's one to-do list, by group in the order of what ignoring them costs. */
export function NeedsAttentionPanel({ rows, count = rows.length }: NeedsAttentionPanelProps) {
  return (
    <Panel id="home-needs" aria-label="Needs attention" title="Needs attention" {...(rows.length > 0 ? { meta: String(count) } : {})}>
      {rows.length === 0 ? (
        <EmptyState size="sm" icon={CircleCheck} title={NEEDS_EMPTY_TITLE} description={NEEDS_EMPTY_SENTENCE} />
      ) : (
        <div className="flex flex-col gap-4">
          {NEEDS_GROUP_ORDER.map((group) => {
            const inGroup = rows.filter((r) => r.group === group);
            if (inGroup.length === 0) return null;
            return (
              <div key={group} className="flex flex-col gap-2">
                <span className={cn(MONO_LABEL, 'text-fg-muted')}>{`${NEEDS_GROUP_LABELS[group]} · ${inGroup.length}`}</span>
                <ul className="flex flex-col gap-2">
                  {inGroup.map((row) => (
                    <NeedsCard key={row.key} row={row} />
                  ))}
                </ul>
              </div>
            );
          })}
        </div>
      )}
    </Panel>
  );
}
