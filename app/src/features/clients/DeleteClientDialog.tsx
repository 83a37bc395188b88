import { useEffect, useState } from 'react';
import { Button, Dialog, FieldRow, TextInput } from '@/components/ui';
import { countLabel } from '@/features/danger/countLabel';
import type { ClientDeletionCounts } from '@/lib/purge';
import { nameMatches } from './model';

export interface DeleteClientDialogProps {
  open: boolean;
  businessName: string;
  counts: ClientDeletionCounts | null;
  busy: boolean;
  error: string | null;
  onCancel: () => void;
  onConfirm: (typedName: string) => void;
}

export const CLIENT_DELETION_ROWS = [
  ['interactions', 'timeline entry', 'timeline entries'],
  ['files', 'client file', 'client files'],
  ['change_orders', 'change order', 'change orders'],
  ['payments', 'ledger row', 'ledger rows'],
] as const;

export function DeleteClientDialog({ open, businessName, counts, busy, error, onCancel, onConfirm }: DeleteClientDialogProps) {
  const [typed, setTyped] = useState('');
  useEffect(() => {
    if (!open) setTyped('');
  }, [open]);
  const matches = nameMatches(typed, businessName);
  return (
    <Dialog
      open={open}
      onClose={onCancel}
      dismissible={!busy}
      title="Delete this client"
      description="The relationship, its files, its change orders and its ledger. The builds survive."
      footer={
        <>
          <Button variant="ghost" disabled={busy} onClick={onCancel}>
            Cancel
          </Button>
          <Button variant="danger" disabled={!matches || busy} loading={busy} onClick={() => onConfirm(typed.trim())}>
            Delete {businessName}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4 text-sm">
        {error && (
          <p role="alert" className="text-danger-text">
            {error}
          </p>
        )}
        <div>
          <h4 className="font-medium text-fg">What goes</h4>
          {counts === null ? (
            <p className="text-fg-muted">Counting…</p>
          ) : (
            <ul className="list-disc ps-5 text-fg">
              {CLIENT_DELETION_ROWS.map(([key, one, many]) => (
                <li key={key}>{countLabel(counts[key], one, many)}</li>
              ))}
            </ul>
          )}
        </div>
        {counts !== null && counts.paid_payments > 0 && (
          <p className="text-danger-text">
            {counts.paid_payments} of those ledger rows are paid. Deleting this client erases money the studio actually banked, and every total
            that reads the ledger — Collected, Revenue by month, Top clients — moves with it. There is no tombstone for a client row.
          </p>
        )}
        {counts !== null && counts.projects_unlinked > 0 && (
          <p className="text-fg-muted">
            {counts.projects_unlinked} {counts.projects_unlinked === 1 ? 'build stays' : 'builds stay'}: client_id is on delete set null, so the
            work is not removed. It keeps its own client name and stops pointing here.
          </p>
        )}
        <FieldRow id="delete-client-name" label={`Type “${businessName}” to confirm`} hint="Read it off the heading above. Case does not matter.">
          <TextInput value={typed} disabled={busy} onChange={(e) => setTyped(e.target.value)} />
        </FieldRow>
      </div>
    </Dialog>
  );
}
