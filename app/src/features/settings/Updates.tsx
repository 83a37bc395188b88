import { RefreshCw } from 'lucide-react';
import { Button } from '@/components/ui/Button';
import { DisabledReason } from '@/components/ui/Tooltip';
import { MONO_NUM, TONE_TEXT } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { APP_VERSION } from '@/lib/env';
import { houseTime } from '@/lib/format';
import {
  CHECK_FOR_UPDATES_LABEL,
  canCheck,
  checkedAt,
  describeStatus,
  feedHost,
  statusTone,
  UPDATE_FEED_URL,
  useUpdates,
  type UpdateStatus,
} from '@/lib/updates';

export const NO_FEED_STATUS = 'This build has no update feed, so it cannot check for updates.';

/**
 * A build without a backend has no feed: before a check, and when the check
 * finds nothing, that is what there is to say (rather than that no release
 * has been published). Whatever else a check reports is shown as it came.
 */
function statusSentence(status: UpdateStatus, hasFeed: boolean): string {
  const nothingFound = status.kind === 'idle' || (status.kind === 'error' && status.failure.code === 'no_release');
  return !hasFeed && nothingFound ? NO_FEED_STATUS : describeStatus(status);
}

export interface UpdatesViewProps {
  status: UpdateStatus;
  onCheck(): void;
  /** The feed's address; the build's own by default. */
  feed?: string | null;
}

function Line({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="flex gap-3">
      <dt className="w-28 shrink-0 text-fg-muted">{label}</dt>
      <dd className="min-w-0">{children}</dd>
    </div>
  );
}

/** The whole update state; an error is told here and nowhere else. */
export function UpdatesView({ status, onCheck, feed }: UpdatesViewProps) {
  const at = checkedAt(status);
  const address = feed === undefined ? UPDATE_FEED_URL : feed;
  const sentence = statusSentence(status, address !== null);
  const busy = status.kind === 'checking' || status.kind === 'downloading';
  // Outside the shell the button stays as it is: it does nothing, and the
  // status already says updates need the desktop app.
  const noFeed = address === null && status.kind !== 'unsupported';
  const button = (
    <Button variant="secondary" iconStart={RefreshCw} loading={busy} disabled={noFeed || !canCheck(status)} onClick={() => void onCheck()}>
      {CHECK_FOR_UPDATES_LABEL}
    </Button>
  );
  return (
    <div className="flex flex-col gap-3">
      {/* The button drops under the lines rather than squeezing them into a column of single words. */}
      <div className="flex flex-wrap items-start justify-between gap-4">
        <dl className="flex min-w-64 flex-1 flex-col gap-1 text-base">
          <Line label="Version">
            <span className={MONO_NUM}>v{APP_VERSION}</span>
          </Line>
          <Line label="Status">
            <span aria-live="polite" className={cn('max-w-prose', TONE_TEXT[statusTone(status)])}>
              {sentence}
            </span>
          </Line>
          <Line label="Last checked">{at === null ? 'Never' : houseTime(at)}</Line>
          <Line label="Feed">{feedHost(address)}</Line>
        </dl>
        {noFeed ? <DisabledReason reason={NO_FEED_STATUS}>{button}</DisabledReason> : button}
      </div>
      {status.kind === 'error' && sentence !== NO_FEED_STATUS ? (
        <p className={cn(MONO_NUM, 'text-sm text-fg-muted')}>
          {status.failure.code}: {status.failure.detail}
        </p>
      ) : null}
    </div>
  );
}

export function Updates() {
  const { status, check } = useUpdates();
  return <UpdatesView status={status} onCheck={() => void check()} />;
}
