import { Button, Spinner, StatusDot, TONE_TEXT, Tooltip } from '@/components/ui';
import { cn } from '@/lib/cn';
import { saveLabel, type SaveState } from './autosave';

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
      <span>{label}</span>
    </span>
  );
}
