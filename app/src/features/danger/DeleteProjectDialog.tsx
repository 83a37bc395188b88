import { useState } from 'react';
import { Trash2 } from 'lucide-react';
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import { FieldRow } from '@/components/ui/field';
import { TextInput } from '@/components/ui/TextInput';
import { MONO_LABEL, MONO_NUM } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { DELETION_ROWS, type DeletionCounts, type PurgeFailure } from '@/lib/purge';
import { PurgeRefusalNote } from './PurgeRefusalNote';

export interface DeleteProjectDialogProps {
  readonly open: boolean;
  readonly slug: string;
  readonly projectName: string;
  readonly clientName: string;
  /** Null while the preview is being read. */
  readonly counts: DeletionCounts | null;
  readonly busy: boolean;
  readonly failure: PurgeFailure | null;
  readonly onCancel: () => void;
  /** Called with the trimmed confirmation. */
  readonly onConfirm: (typedSlug: string) => void;
}

const SECTION_LABEL = cn(MONO_LABEL, 'text-danger-text');

/** The project deletion's confirmation: what goes, what survives, and the slug typed to confirm. */
export function DeleteProjectDialog({
  open,
  slug,
  projectName,
  clientName,
  counts,
  busy,
  failure,
  onCancel,
  onConfirm,
}: DeleteProjectDialogProps) {
  const [typed, setTyped] = useState('');
  const [wasOpen, setWasOpen] = useState(open);
  // Every opening starts from an empty field, cleared before the dialog paints.
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setTyped('');
  }
  const trimmed = typed.trim();
  const matches = trimmed === slug;
  const close = () => {
    if (!busy) onCancel();
  };
  return (
    <Dialog
      open={open}
      onClose={close}
      title="Delete this project"
      description={`${clientName} · ${projectName}`}
      size="md"
      dismissible={!busy}
      footer={
        <>
          <Button variant="ghost" disabled={busy} onClick={onCancel}>
            Cancel
          </Button>
          <Button variant="danger" iconStart={Trash2} loading={busy} disabled={!matches} onClick={() => onConfirm(trimmed)}>
            {`Delete ${slug}`}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        <div className="flex flex-col gap-2">
          <p className={SECTION_LABEL}>What goes</p>
          {counts === null ? (
            <p className="text-fg-muted">Counting what this would remove…</p>
          ) : (
            <ul className="flex flex-col gap-1">
              {DELETION_ROWS.map(({ key, singular, plural }) => (
                <li key={key} className="flex items-baseline gap-3">
                  <span className={cn(MONO_NUM, 'w-10 text-end text-fg')}>{counts[key]}</span>
                  <span className="text-fg-muted">{counts[key] === 1 ? singular : plural}</span>
                </li>
              ))}
            </ul>
          )}
          <p className="text-fg-muted">
            Signed briefs, stage transitions, internal test runs and QA runs are append-only: the database refuses to
            delete them from anywhere else in this app. Deleting the project is the one door, and it takes all of them
            at once.
          </p>
        </div>
        <div className="flex flex-col gap-2">
          <p className={SECTION_LABEL}>What survives</p>
          <p className="text-fg-muted">
            A tombstone: who deleted it, when, the slug, and these counts. It is written in the same transaction as the
            deletion and nothing in this schema can remove it.
          </p>
        </div>
        <FieldRow
          id="delete-project-slug"
          label="Type the project slug to confirm"
          hint={`The slug is ${slug}. The database checks this again on its own side.`}
          required
        >
          <TextInput
            mono
            data-autofocus=""
            autoComplete="off"
            autoCorrect="off"
            autoCapitalize="off"
            spellCheck={false}
            placeholder={slug}
            value={typed}
            invalid={trimmed !== '' && !matches}
            disabled={busy}
            onChange={(event) => setTyped(event.target.value)}
          />
        </FieldRow>
        {failure !== null && <PurgeRefusalNote failure={failure} />}
      </div>
    </Dialog>
  );
}
