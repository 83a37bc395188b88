import { useEffect, useState } from 'react';
import { Button, Dialog, FieldRow, TextArea } from '@/components/ui';
import { formatMoney } from '@/lib/money';
import type { ChangeOrderRow } from '@/lib/supabase';
import { acceptanceNoteLimit, textTooLong } from '@/lib/data';

export interface RecordAcceptanceDialogProps {
  open: boolean;
  order: ChangeOrderRow | null;
  busy: boolean;
  error: string | null;
  /** The attached file's name, or null. */
  attachment: string | null;
  onPickFile?: () => void;
  onClose: () => void;
  onSubmit: (input: { note: string; withFile: boolean }) => void;
}

export function RecordAcceptanceDialog({ open, order, busy, error, attachment, onPickFile, onClose, onSubmit }: RecordAcceptanceDialogProps) {
  const [note, setNote] = useState('');
  useEffect(() => setNote(''), [order?.id, open]);
  // The screenshot's name is stored in the same note, so attaching one after typing can push the note past its limit.
  const limit = acceptanceNoteLimit(attachment);
  const tooLong = textTooLong('What was said', note, limit);
  const noteError = tooLong === null ? undefined : attachment === null ? tooLong : `${tooLong} The screenshot’s name is stored with it.`;
  const ready = note.trim() !== '' && tooLong === null && !busy;
  const summary = order
    ? `${order.title} — ${formatMoney(order.quoted_amount, order.currency)}${
        order.monthly_delta != null && order.monthly_delta !== 0 ? ` and ${formatMoney(order.monthly_delta, order.currency)} a month.` : '.'
      }`
    : '';
  return (
    <Dialog
      open={open}
      onClose={onClose}
      dismissible={!busy}
      title="Record acceptance"
      description="Who accepted it, where, and when. Append-only, and visible as exactly what it is."
      footer={
        <>
          <Button variant="ghost" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" disabled={!ready} loading={busy} onClick={() => onSubmit({ note: note.trim(), withFile: attachment !== null })}>
            Record it
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        <p className="text-sm text-fg">{summary}</p>
        {error && (
          <p role="alert" className="text-sm text-danger-text">
            {error}
          </p>
        )}
        <FieldRow
          id="acceptance-note"
          label="What was said"
          required
          hint="A year from now this sentence is the whole record. Name the person, the channel and the date."
          error={noteError}
        >
          <TextArea
            placeholder="Noa Levi said yes to the quote on WhatsApp on 3 Sep 2026."
            maxLength={limit}
            value={note}
            onChange={(e) => setNote(e.target.value)}
          />
        </FieldRow>
        {onPickFile && (
          <div className="flex items-center gap-3 text-sm">
            <Button size="sm" variant="ghost" disabled={busy} onClick={onPickFile}>
              Attach a screenshot…
            </Button>
            <span className="text-fg-muted">{attachment ? `Attached: ${attachment}` : 'Optional. It lands in this client’s Files.'}</span>
          </div>
        )}
      </div>
    </Dialog>
  );
}
