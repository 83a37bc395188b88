import { Trash2 } from 'lucide-react';
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import { MONO_LABEL, MONO_NUM } from '@/components/ui/variants';
import { displayStoredVersion } from '@/lib/brief/version';
import { cn } from '@/lib/cn';
import type { PurgeFailure } from '@/lib/purge';
import { PurgeRefusalNote } from './PurgeRefusalNote';

/** A count, null while its read is in flight, or absent where the surface does not count it. */
type PendingCount = number | null | undefined;

export interface DeleteDraftDialogProps {
  readonly open: boolean;
  /** Bare, such as 1.0. */
  readonly version: string;
  readonly projectName: string;
  readonly clientName: string;
  readonly assets?: PendingCount;
  readonly amendments?: PendingCount;
  readonly busy: boolean;
  readonly failure: PurgeFailure | null;
  readonly onCancel: () => void;
  readonly onConfirm: () => void;
}

interface LineWords {
  readonly singular: string;
  readonly plural: string;
  readonly counting: string;
}

const ASSET_WORDS: LineWords = { singular: 'brief asset', plural: 'brief assets', counting: 'counting brief assets…' };
const AMENDMENT_WORDS: LineWords = {
  singular: 'amendment entry',
  plural: 'amendment entries',
  counting: 'counting amendment entries…',
};

// A line speaks while its count is pending or above zero. A pending count is
// never shown as 0: a destructive dialog may overstate, never understate.
function speaks(count: PendingCount): boolean {
  return count === null || (count ?? 0) > 0;
}

function GoesLine({ count, words }: { count: PendingCount; words: LineWords }) {
  return (
    <li className="flex items-baseline gap-3">
      <span className={cn(MONO_NUM, 'w-10 text-end text-fg')}>{count === null ? '·' : count}</span>
      <span className="text-fg-muted">
        {count === null ? words.counting : count === 1 ? words.singular : words.plural}
      </span>
    </li>
  );
}

/** The draft deletion's confirmation. No slug to type: the draft status is the real guard. */
export function DeleteDraftDialog({
  open,
  version,
  projectName,
  clientName,
  assets,
  amendments,
  busy,
  failure,
  onCancel,
  onConfirm,
}: DeleteDraftDialogProps) {
  const shown = displayStoredVersion(version);
  const close = () => {
    if (!busy) onCancel();
  };
  return (
    <Dialog
      open={open}
      onClose={close}
      title={`Delete draft ${shown}`}
      description={`${clientName} · ${projectName}`}
      size="sm"
      dismissible={!busy}
      footer={
        <>
          <Button variant="ghost" disabled={busy} onClick={onCancel}>
            Cancel
          </Button>
          <Button variant="danger" iconStart={Trash2} loading={busy} onClick={onConfirm}>
            Delete draft
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        <p className="text-fg-muted">
          {`${shown} is unsigned, so it is not history yet — nothing downstream has read it and no gate depends on it. Deleting it removes the draft and everything attached to it, and cannot be undone.`}
        </p>
        {(speaks(assets) || speaks(amendments)) && (
          <div className="flex flex-col gap-2">
            <p className={cn(MONO_LABEL, 'text-danger-text')}>What goes with it</p>
            <ul className="flex flex-col gap-1">
              {speaks(assets) && <GoesLine count={assets} words={ASSET_WORDS} />}
              {speaks(amendments) && <GoesLine count={amendments} words={AMENDMENT_WORDS} />}
            </ul>
          </div>
        )}
        <p className="text-fg-muted">
          Signed and amended versions are never deleted on their own. They leave with their project, or not at all. A
          tombstone records this deletion either way.
        </p>
        {failure !== null && <PurgeRefusalNote failure={failure} />}
      </div>
    </Dialog>
  );
}
