import { ArrowUpCircle, X } from 'lucide-react';
import { Button, IconButton } from '@/components/ui/Button';
import { MONO_LABEL, MONO_NUM } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import {
  UPDATE_BANNER_LABEL,
  UPDATE_BANNER_REASSURANCE,
  UPDATE_RESTART_LABEL,
  shouldAnnounce,
  useUpdates,
} from '@/lib/updates';

export interface UpdateBannerProps {
  version: string;
  notes: string | null;
  /** An install is running: Restart is disabled and busy until it ends. */
  restarting?: boolean;
  onRestart(): void;
  onDismiss(): void;
}

/** One quiet strip under the top bar once an update is downloaded and verified. */
export function UpdateBanner({ version, notes, restarting = false, onRestart, onDismiss }: UpdateBannerProps) {
  const shownNotes = notes?.trim() ?? '';
  return (
    <div
      role="status"
      aria-live="polite"
      className="flex shrink-0 items-center gap-3 border-b border-ok-text/30 bg-ok-surface px-4 py-2"
    >
      <ArrowUpCircle size={18} strokeWidth={1.75} aria-hidden="true" className="shrink-0 text-ok-text" />
      <div className="min-w-0 flex-1">
        <p className="flex flex-wrap items-baseline gap-x-3 text-base">
          <span className={cn(MONO_LABEL, 'text-ok-text')}>{UPDATE_BANNER_LABEL}</span>
          <span className={cn(MONO_NUM, 'text-fg')}>v{version}</span>
          <span className="text-fg-muted">{UPDATE_BANNER_REASSURANCE}</span>
        </p>
        {/* The notes come from a public bucket: plain text, never markup. */}
        {shownNotes ? <p className="line-clamp-2 text-sm text-fg-muted">{shownNotes}</p> : null}
      </div>
      <Button variant="primary" size="sm" loading={restarting} onClick={onRestart}>
        {UPDATE_RESTART_LABEL}
      </Button>
      <IconButton size="sm" icon={X} label="Dismiss until later" onClick={onDismiss} />
    </div>
  );
}

/** The frame's mount point: nothing unless an update is staged and not dismissed. */
export function UpdateBannerConnected() {
  const { status, dismissed, restarting, restart, dismiss } = useUpdates();
  if (!shouldAnnounce(status) || dismissed || status.kind !== 'ready') return null;
  return (
    <UpdateBanner
      version={status.release.version}
      notes={status.release.notes}
      restarting={restarting}
      onRestart={() => void restart()}
      onDismiss={dismiss}
    />
  );
}
