import { Badge } from '@/components/ui/Badge';
import type { Tone } from '@/components/ui/variants';
import type { DeltaFinding, RunDelta } from '@/lib/evidence';
import { counted, formatCount } from '@/lib/format';
import { andMore, bounded, JOINED_LIMIT } from './bounded';

type Bucket = 'reopened' | 'introduced' | 'resolved' | 'dropped' | 'unchanged';

const BUCKETS: readonly { key: Bucket; label: string; tone: Tone }[] = [
  { key: 'reopened', label: 'Reopened', tone: 'danger' },
  { key: 'introduced', label: 'New', tone: 'warn' },
  { key: 'resolved', label: 'Resolved', tone: 'ok' },
  { key: 'dropped', label: 'No longer listed', tone: 'warn' },
  { key: 'unchanged', label: 'Unchanged', tone: 'neutral' },
];

/**
 * A bucket's first ids joined with " · ", then how many more: each id whole
 * on its line, the lines breaking only between ids, each separator starting
 * the line after it. The spaces before the separators are the only places
 * the line may break.
 */
function Ids({ list }: { list: readonly DeltaFinding[] }) {
  const { shown, more } = bounded(
    list.map((f) => f.id),
    JOINED_LIMIT,
  );
  const [first, ...rest] = more === 0 ? shown : [...shown, andMore(more)];
  return (
    <span className="whitespace-nowrap font-mono text-xs text-fg-muted">
      {first}
      {rest.map((part, i) => (
        <span key={i} className="whitespace-normal">
          {' '}
          <span className="whitespace-nowrap">· {part}</span>
        </span>
      ))}
    </span>
  );
}

/**
 * One badge per non-empty bucket with its count and first ids, then the blocker
 * count before and after. A lane card leaves the unchanged bucket out and
 * says how many findings could not be tracked; the confirm screen lists it.
 */
export function DeltaBadges({ delta, variant }: { delta: RunDelta; variant: 'lane' | 'confirm' }) {
  const lane = variant === 'lane';
  const shown = BUCKETS.filter((b) => (!lane || b.key !== 'unchanged') && delta[b.key].length > 0);
  return (
    <div className="flex flex-col gap-1.5">
      {shown.length > 0 && (
        <ul className="flex flex-wrap gap-2">
          {shown.map((b) => (
            // The ids go under their badge when there is no room for them beside it.
            <li key={b.key} className="flex flex-wrap items-center gap-x-1.5 gap-y-1">
              <Badge tone={b.tone}>
                {b.label} {formatCount(delta[b.key].length)}
              </Badge>
              <Ids list={delta[b.key]} />
            </li>
          ))}
        </ul>
      )}
      <p className="font-mono text-xs">
        Open blockers {formatCount(delta.blockersBefore)} → {formatCount(delta.blockersAfter)}
        {lane && delta.unreadable > 0
          ? ` · ${counted(delta.unreadable, 'finding')} had no ID and could not be tracked`
          : ''}
      </p>
    </div>
  );
}
