import { Button, Spinner, StatusDot, TONE_TEXT, Tooltip } from '@/components/ui';
import { cn } from '@/lib/cn';
import { saveLabel, type SaveState } from './autosave';

/** The words between saves, a time's figures among them, laid out unseen to hold the room; drawn by CSS, they are no text of the page. */
const STEADY_ROOM = ['No changes yet', 'Unsaved changes', 'Saving…', 'Saved 00:00'];

export interface SaveIndicatorProps {
  state: SaveState;
  onRetry: () => void;
}

/** Whether typing has landed: a dot or spinner and a word, or the failure with a retry. */
export function SaveIndicator({ state, onRetry }: SaveIndicatorProps) {
  const label = saveLabel(state);
  if (state.status === 'error') {
    return (
      <span className="inline-flex items-center gap-2" aria-live="polite">
        <Tooltip content={state.error ?? label}>
          <span tabIndex={0} className={cn('text-sm', TONE_TEXT.danger)}>
            {label}
          </span>
        </Tooltip>
        <Button size="sm" variant="secondary" onClick={onRetry}>
          Retry
        </Button>
      </span>
    );
  }
  return (
    <span className="inline-flex items-center gap-2 text-sm text-fg-muted" aria-live="polite">
      {state.status === 'saving' ? (
        <Spinner size={12} />
      ) : (
        <StatusDot tone={state.status === 'saved' ? 'ok' : 'neutral'} label="" />
      )}
      {/*
        As wide as the widest word it says between saves, so the header's
        buttons beside it stay where they are as the word changes.
      */}
      <span className="inline-grid tabular-nums">
        {STEADY_ROOM.map((room) => (
          <span key={room} aria-hidden="true" data-room={room} className="invisible col-start-1 row-start-1 before:content-[attr(data-room)]" />
        ))}
        <span className="col-start-1 row-start-1">{label}</span>
      </span>
    </span>
  );
}
