import { useState, type ReactNode } from 'react';
import { OwnerOnly } from '@/components/roles/OwnerOnly';
import { Button } from '@/components/ui/Button';
import { refusalText } from './model';

export interface EditableCardProps<Item> {
  item: Item;
  renderView: (item: Item) => ReactNode;
  renderEdit: (draft: Item, setDraft: (next: Item) => void) => ReactNode;
  isValid: (draft: Item) => boolean;
  onSave: (draft: Item) => Promise<unknown>;
  onDelete: () => Promise<unknown>;
  startEditing?: boolean;
  deletable?: boolean;
  canEdit: boolean;
}

/** One row of the reference: read, edit a local copy, or delete on a second press. */
export function EditableCard<Item>({
  item,
  renderView,
  renderEdit,
  isValid,
  onSave,
  onDelete,
  startEditing = false,
  deletable = true,
  canEdit,
}: EditableCardProps<Item>) {
  const [editing, setEditing] = useState(startEditing);
  const [draft, setDraft] = useState(item);
  const [confirming, setConfirming] = useState(false);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const run = async (write: () => Promise<unknown>, fallback: string, after: () => void) => {
    setBusy(true);
    setFailure(null);
    try {
      await write();
      after();
    } catch (error) {
      setFailure(refusalText(error, fallback));
    } finally {
      setBusy(false);
    }
  };

  return (
    <li className="flex flex-col gap-3 rounded-lg border border-line bg-bg-raised p-4">
      {editing ? (
        <>
          {renderEdit(draft, setDraft)}
          <div className="flex gap-2">
            <Button
              size="sm"
              variant="primary"
              disabled={!isValid(draft) || busy}
              onClick={() => void run(() => onSave(draft), 'That could not be saved.', () => setEditing(false))}
            >
              Save
            </Button>
            <Button size="sm" variant="ghost" disabled={busy} onClick={() => setEditing(false)}>
              Cancel
            </Button>
          </div>
        </>
      ) : (
        <>
          {renderView(item)}
          <div className="flex gap-2">
            <OwnerOnly allowed={canEdit} what="Editing Pricing & Stack">
              <Button
                size="sm"
                variant="secondary"
                disabled={!canEdit || busy}
                onClick={() => {
                  setDraft(item);
                  setConfirming(false);
                  setEditing(true);
                }}
              >
                Edit
              </Button>
            </OwnerOnly>
            {deletable && (
              <OwnerOnly allowed={canEdit} what="Deleting from Pricing & Stack">
                <Button
                  size="sm"
                  variant={confirming ? 'danger' : 'ghost'}
                  disabled={!canEdit || busy}
                  onBlur={() => setConfirming(false)}
                  onMouseLeave={() => setConfirming(false)}
                  onClick={() => {
                    if (!confirming) return setConfirming(true);
                    void run(onDelete, 'That could not be deleted.', () => setConfirming(false));
                  }}
                >
                  {confirming ? 'Confirm delete' : 'Delete'}
                </Button>
              </OwnerOnly>
            )}
          </div>
        </>
      )}
      {failure !== null && (
        <p role="alert" className="text-sm text-danger-text">
          {failure}
        </p>
      )}
    </li>
  );
}
