import { RefreshCw } from 'lucide-react';
import { Button } from '@/components/ui/Button';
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
  useUpdates,
  type UpdateStatus,
} from '@/lib/updates';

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
  const busy = status.kind === 'checking' || status.kind === 'downloading';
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
              {describeStatus(status)}
            </span>
          </Line>
          <Line label="Last checked">{at === null ? 'Never' : houseTime(at)}</Line>
          <Line label="Feed">{feed === undefined ? feedHost() : feedHost(feed)}</Line>
        </dl>
        <Button
          variant="secondary"
          iconStart={RefreshCw}
          loading={busy}
          disabled={!canCheck(status)}
          onClick={() => void onCheck()}
        >
          {CHECK_FOR_UPDATES_LABEL}
        </Button>
      </div>
      {status.kind === 'error' ? (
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
