import { useState } from 'react';
import { ArrowUpRight, ChevronDown, ChevronRight } from 'lucide-react';
import { Avatar } from '@/components/ui/Avatar';
import { Badge } from '@/components/ui/Badge';
import { Tooltip } from '@/components/ui/Tooltip';
import { MONO_NUM } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { auditSummary, changedColumns, isRedacted } from '@/lib/data';
import { houseDateTime } from '@/lib/format';
import type { AuditAction, PlimAuditLogRow } from '@/lib/supabase';
import type { Tone } from '@/components/ui/variants';
import { auditActorLabel, auditDestination, destinationHref, formatDiffValue } from './destination';

export const EMPTY_UPDATE_DIFF = 'Nothing beyond `updated_at` changed.';
export const EMPTY_DIFF = 'No columns recorded.';
export const REDACTED_SENTENCE = 'Redacted — the value is not kept in this log.';
export const FILTER_ACTOR_TOOLTIP = 'Filter the log to this actor';

const ACTION_TONE: Readonly<Record<AuditAction, Tone>> = { insert: 'ok', update: 'neutral', delete: 'danger' };

export interface AuditRowProps {
  row: PlimAuditLogRow;
  onFilterActor?: (actorId: string) => void;
  defaultOpen?: boolean;
}

function DiffLines({ row }: { row: PlimAuditLogRow }) {
  const columns = changedColumns(row.diff);
  if (columns.length === 0) {
    return <p className="text-fg-muted">{row.action === 'update' ? EMPTY_UPDATE_DIFF : EMPTY_DIFF}</p>;
  }
  return (
    <ul className="flex flex-col gap-1">
      {columns.map((column) => {
        const entry = row.diff[column]!;
        return (
          <li key={column} className="flex min-w-0 flex-wrap items-baseline gap-2">
            <span className={cn(MONO_NUM, 'text-sm text-fg')}>{column}</span>
            {isRedacted(entry) ? (
              <span className="text-warn-text">{REDACTED_SENTENCE}</span>
            ) : (
              <span className="min-w-0 break-all">
                <s className="text-fg-muted">{formatDiffValue(entry.old)}</s>
                {' → '}
                <span>{formatDiffValue(entry.new)}</span>
              </span>
            )}
          </li>
        );
      })}
    </ul>
  );
}

/** One log row: a line that opens to the actor, the key, the destination and the diff. */
export function AuditRow({ row, onFilterActor, defaultOpen = false }: AuditRowProps) {
  const [open, setOpen] = useState(defaultOpen);
  const actor = auditActorLabel(row);
  const emptyUpdate = row.action === 'update' && changedColumns(row.diff).length === 0;
  const destination = auditDestination(row.table_name, row.row_pk);
  const href = destinationHref(destination);
  const Chevron = open ? ChevronDown : ChevronRight;
  const actorId = row.actor_id;
  return (
    <li className="border-b border-line-faint last:border-b-0">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="flex w-full min-w-0 items-center gap-2.5 px-3 py-2 text-start hover:bg-bg-hover"
      >
        {emptyUpdate ? (
          <span aria-hidden className="inline-block w-3.5 shrink-0" />
        ) : (
          <Chevron aria-hidden size={14} className="shrink-0 text-fg-muted" />
        )}
        <Avatar name={actor} id={actorId ?? actor} size="xs" />
        <span className={cn(MONO_NUM, 'shrink-0 text-sm text-fg-muted')}>{houseDateTime(row.at)}</span>
        <Badge tone={ACTION_TONE[row.action] ?? 'neutral'}>{row.action}</Badge>
        <span className={cn(MONO_NUM, 'max-w-[14rem] shrink-0 truncate text-sm')}>{row.table_name}</span>
        <span className="min-w-0 flex-1 truncate text-fg-muted">{auditSummary(row)}</span>
      </button>
      {open && (
        <div className="flex flex-col gap-2 px-3 pb-3 ps-9">
          <p className="flex min-w-0 flex-wrap items-center gap-x-1">
            <span className="text-fg-muted">Actor</span>{' '}
            {actorId && onFilterActor ? (
              <Tooltip content={FILTER_ACTOR_TOOLTIP}>
                <button type="button" className="text-fg underline-offset-2 hover:underline" onClick={() => onFilterActor(actorId)}>
                  {actor}
                </button>
              </Tooltip>
            ) : (
              <span>{actor}</span>
            )}
            {' · '}
            <span className={cn(MONO_NUM, 'text-sm')}>{row.row_pk}</span>
            {href !== null && destination !== null && (
              <>
                {' · '}
                <a href={href} className="inline-flex items-center gap-1 text-fg underline-offset-2 hover:underline">
                  {destination.kind === 'record' ? 'Open the row' : `Open ${destination.label}`}
                  <ArrowUpRight aria-hidden size={13} />
                </a>
              </>
            )}
          </p>
          <DiffLines row={row} />
        </div>
      )}
    </li>
  );
}
