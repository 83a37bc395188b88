import { useEffect, useId, useState } from 'react';
import { Markdown } from '@/components/markdown';
import { OwnerOnly } from '@/components/roles/OwnerOnly';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { FieldRow } from '@/components/ui/field';
import { Select } from '@/components/ui/Select';
import { TextArea } from '@/components/ui/TextArea';
import { TextInput } from '@/components/ui/TextInput';
import { SaveIndicator } from '@/features/brief/editor/SaveIndicator';
import { textLimit, type DocInput } from '@/lib/data';
import type { DocCategoryRow, DocRow } from '@/lib/supabase';
import { CategoryOptions } from './CategoryOptions';
import { useDocAutosave } from './useDocAutosave';

export interface BrainEditorProps {
  doc: DocRow;
  categories: readonly DocCategoryRow[];
  /** Writes a patch of the given document; resolves with the row's updated_at. */
  onSave: (docId: string, patch: DocInput) => Promise<string>;
  onArchiveToggle: () => void;
  archiveBusy: boolean;
  canEdit: boolean;
}

export function BrainEditor({ doc, categories, onSave, onArchiveToggle, archiveBusy, canEdit }: BrainEditorProps) {
  const titleId = useId();
  const categoryId = useId();
  const [title, setTitle] = useState(doc.title);
  const [content, setContent] = useState(doc.content);
  const [mode, setMode] = useState<'write' | 'preview'>(canEdit ? 'write' : 'preview');
  const { controller, state } = useDocAutosave(doc.id, (id, text) => onSave(id, { content: text }));

  // A new document starts from its own row.
  useEffect(() => {
    setTitle(doc.title);
    setContent(doc.content);
    setMode(canEdit ? 'write' : 'preview');
  }, [doc.id]);

  const saveTitle = () => {
    const trimmed = title.trim();
    if (trimmed !== '' && trimmed !== doc.title) void onSave(doc.id, { title: trimmed }).catch(() => setTitle(doc.title));
    else setTitle(doc.title);
  };
  const show = (next: 'write' | 'preview') => {
    controller?.flush();
    setMode(next);
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-end gap-3">
        <FieldRow id={titleId} label="Title" className="min-w-64 flex-1">
          <TextInput
            value={title}
            maxLength={textLimit('docs', 'title')}
            disabled={!canEdit}
            onChange={(e) => setTitle(e.target.value)}
            onBlur={saveTitle}
          />
        </FieldRow>
        <FieldRow id={categoryId} label="Category" className="w-56">
          <Select
            value={doc.category}
            disabled={!canEdit}
            onChange={(e) => void onSave(doc.id, { category: e.target.value }).catch(() => undefined)}
          >
            <CategoryOptions categories={categories} />
          </Select>
        </FieldRow>
        {doc.is_archived && <Badge tone="warn">Archived</Badge>}
        <OwnerOnly allowed={canEdit} what={doc.is_archived ? 'Unarchiving a document' : 'Archiving a document'}>
          <Button size="sm" variant="secondary" disabled={!canEdit || archiveBusy} loading={archiveBusy} onClick={onArchiveToggle}>
            {doc.is_archived ? 'Unarchive' : 'Archive'}
          </Button>
        </OwnerOnly>
      </div>

      <section className="flex flex-col gap-2 rounded-lg border border-line p-4">
        <header className="flex items-center justify-between gap-3">
          <h3 className="text-sm font-medium text-fg">{canEdit ? (mode === 'write' ? 'Write' : 'Preview') : 'Document'}</h3>
          {canEdit && (
            <div className="flex items-center gap-2">
              <SaveIndicator state={state} onRetry={() => controller?.retry()} />
              <Button size="sm" variant={mode === 'write' ? 'secondary' : 'ghost'} onClick={() => show('write')}>
                Write
              </Button>
              <Button size="sm" variant={mode === 'preview' ? 'secondary' : 'ghost'} onClick={() => show('preview')}>
                Preview
              </Button>
            </div>
          )}
        </header>
        {canEdit && mode === 'write' ? (
          <TextArea
            aria-label="Document content"
            rows={20}
            mono
            value={content}
            onChange={(e) => {
              setContent(e.target.value);
              controller?.change(e.target.value);
            }}
            onBlur={() => controller?.flush()}
          />
        ) : content.trim() === '' ? (
          <p className="text-sm text-fg-muted">Nothing written yet.</p>
        ) : (
          <Markdown fromPath={`brain/${doc.slug}`} repoRoot="" onAnchor={() => undefined}>
            {content}
          </Markdown>
        )}
      </section>
    </div>
  );
}
