import { TriangleAlert } from 'lucide-react';
import type { PurgeFailure } from '@/lib/purge';
import { MONO_LABEL } from '@/components/ui/variants';

export interface PurgeRefusalNoteProps {
  readonly failure: PurgeFailure;
}

// A PURGE_ word this build does not know still heads the note: it arrives at
// the head of the message that describePurgeFailure kept whole.
function rawToken(failure: PurgeFailure): string | null {
  if (failure.code !== null) return failure.code;
  return /^(PURGE_[A-Z0-9_]+):/.exec(failure.message)?.[1] ?? null;
}

/** Why a deletion did not happen, in the database's own words when it refused. */
export function PurgeRefusalNote({ failure }: PurgeRefusalNoteProps) {
  const token = rawToken(failure);
  return (
    <div role="alert" className="flex gap-3 rounded-md border border-danger-text/30 bg-danger-surface p-3 text-danger-text">
      <TriangleAlert aria-hidden="true" size={16} strokeWidth={1.75} className="mt-0.5 shrink-0" />
      <div className="flex min-w-0 flex-col gap-1">
        <p className={MONO_LABEL}>{token ?? 'Nothing was deleted'}</p>
        <p className="text-fg">{failure.message}</p>
        {failure.hint !== null && <p className="text-fg-muted">{failure.hint}</p>}
        <p className="text-xs text-fg-muted">
          {token === null
            ? 'That is not the database refusing — it is the backend not answering. Nothing was removed.'
            : 'Refused before anything was removed. The UI predicts; the database decides.'}
        </p>
      </div>
    </div>
  );
}
