// Handing a pack over, one forward step; it cannot be dismissed while the move runs.
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import type { ReleaseHandoffRow } from '@/lib/supabase';
import { HANDOFF_TONE } from './tones';

export interface PendingHandover {
  readonly row: ReleaseHandoffRow;
  readonly to: 'submitted' | 'accepted';
}

const TEXT = {
  submitted: {
    title: 'Submit the handoff pack',
    body: 'The pack moves from IMPORTED to SUBMITTED. That is the state the stage-6 gate looks for before a release can be advanced.',
    button: 'Submit',
  },
  accepted: {
    title: 'Accept the handoff pack',
    body: 'The pack moves from SUBMITTED to ACCEPTED. The Release Manager is taking responsibility for the deploy this pack describes.',
    button: 'Accept',
  },
} as const;

export function HandoverDialog({
  pending,
  moving,
  onCancel,
  onConfirm,
}: {
  pending: PendingHandover | null;
  moving: boolean;
  onCancel: () => void;
  onConfirm: (pending: PendingHandover) => void;
}) {
  const text = TEXT[pending?.to ?? 'submitted'];
  return (
    <Dialog
      open={pending !== null}
      onClose={() => !moving && onCancel()}
      dismissible={!moving}
      size="sm"
      title={text.title}
      description={pending ? `v${pending.row.version} — this cannot be undone.` : undefined}
      footer={
        <>
          <Button variant="ghost" onClick={onCancel} disabled={moving}>
            Cancel
          </Button>
          <Button onClick={() => pending && onConfirm(pending)} loading={moving}>
            {text.button}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-2">
        <p>{text.body}</p>
        {pending && <p className="text-fg-muted">{HANDOFF_TONE[pending.to].meaning}</p>}
        <p className="text-fg-muted">The hand-over is forward-only — release_handoffs_guard() refuses a move back.</p>
      </div>
    </Dialog>
  );
}
