import { useEffect, useId, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useRouter } from '@tanstack/react-router';
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import { FieldRow } from '@/components/ui/field';
import { Select } from '@/components/ui/Select';
import { TextInput } from '@/components/ui/TextInput';
import { useSession } from '@/features/auth/session';
import { createDoc, createDocCategory, docSlug, textLimit } from '@/lib/data';
import { invalidateBrain } from '@/lib/data/keys';
import type { DocCategoryRow } from '@/lib/supabase';
import { CategoryOptions } from './CategoryOptions';

function refusal(error: unknown, fallback: string): string {
  return error instanceof Error && error.message.trim() !== '' ? error.message : fallback;
}

/** One create at a time: busy while it runs, its refusal (or `fallback`) kept to show. */
function useCreate(fallback: string) {
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const run = async (create: () => Promise<void>) => {
    setBusy(true);
    setFailure(null);
    try {
      await create();
    } catch (error) {
      setFailure(refusal(error, fallback));
    } finally {
      setBusy(false);
    }
  };
  return { busy, failure, clearFailure: () => setFailure(null), run };
}

function FailureAlert({ failure }: { failure: string | null }) {
  if (failure === null) return null;
  return (
    <p role="alert" className="text-sm text-danger-text">
      {failure}
    </p>
  );
}

export interface NewDocDialogProps {
  open: boolean;
  categories: readonly DocCategoryRow[];
  defaultCategory: string | null;
  onClose: () => void;
}

export function NewDocDialog({ open, categories, defaultCategory, onClose }: NewDocDialogProps) {
  const { client } = useSession();
  const qc = useQueryClient();
  const router = useRouter();
  const titleId = useId();
  const categoryId = useId();
  const [title, setTitle] = useState('');
  const [category, setCategory] = useState('');
  const { busy, failure, clearFailure, run } = useCreate('The document could not be created.');
  const firstCategory = categories[0]?.slug ?? '';

  // Seeded only as the dialog opens or the rail's "+" picks another category.
  useEffect(() => {
    if (!open) return;
    setTitle('');
    clearFailure();
    setCategory(defaultCategory ?? firstCategory);
  }, [open, defaultCategory]);

  const trimmed = title.trim();
  const create = () =>
    run(async () => {
      const doc = await createDoc(client, { title: trimmed, category });
      await invalidateBrain(qc);
      onClose();
      router.history.push(`/brain/${doc.slug}`);
    });

  return (
    <Dialog
      open={open}
      onClose={onClose}
      title="New document"
      description="Markdown, saved in the app. No git round-trip — that is the Library's job."
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" disabled={busy || trimmed === '' || category === ''} onClick={() => void create()}>
            Create document
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-3">
        <FieldRow
          id={titleId}
          label="Title"
          hint={
            trimmed === '' ? (
              'What the document is about.'
            ) : (
              // A slug is one word to the line breaker: it breaks at its hyphens, and anywhere when one run is wider than the line.
              <>
                Slug: <span className="[overflow-wrap:anywhere]">{docSlug(trimmed)}</span>
              </>
            )
          }
        >
          <TextInput data-autofocus="" value={title} maxLength={textLimit('docs', 'title')} onChange={(e) => setTitle(e.target.value)} />
        </FieldRow>
        <FieldRow id={categoryId} label="Category">
          <Select value={category} onChange={(e) => setCategory(e.target.value)}>
            <CategoryOptions categories={categories} />
          </Select>
        </FieldRow>
        <FailureAlert failure={failure} />
      </div>
    </Dialog>
  );
}

export function NewCategoryDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { client } = useSession();
  const qc = useQueryClient();
  const labelId = useId();
  const [label, setLabel] = useState('');
  const { busy, failure, clearFailure, run } = useCreate('The category could not be created.');
  useEffect(() => {
    if (open) {
      setLabel('');
      clearFailure();
    }
  }, [open]);
  const create = () =>
    run(async () => {
      await createDocCategory(client, { label: label.trim() });
      await invalidateBrain(qc);
      onClose();
    });
  return (
    <Dialog
      open={open}
      onClose={onClose}
      title="New category"
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" disabled={busy || label.trim() === ''} onClick={() => void create()}>
            Create category
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-3">
        <FieldRow id={labelId} label="Label" hint="One or two words on the rail.">
          <TextInput data-autofocus="" value={label} maxLength={textLimit('doc_categories', 'label')} onChange={(e) => setLabel(e.target.value)} />
        </FieldRow>
        <FailureAlert failure={failure} />
      </div>
    </Dialog>
  );
}
