import { Plus } from 'lucide-react';
import { useState } from 'react';
import { Button } from '@/components/ui/Button';
import { Tooltip } from '@/components/ui/Tooltip';
import { TruncatedText } from '@/components/ui/TruncatedText';
import { useTextCut } from '@/components/ui/useTextCut';
import { cn } from '@/lib/cn';
import { docsByCategory } from '@/lib/data';
import type { DocCategoryRow, DocRow } from '@/lib/supabase';
import { counted } from '@/lib/format';

export interface BrainRailProps {
  categories: readonly DocCategoryRow[];
  docs: readonly DocRow[];
  archived: readonly DocRow[];
  activeSlug: string | null;
  canEdit: boolean;
  onSelect: (slug: string) => void;
  onNewDoc: (category: string) => void;
  onNewCategory: () => void;
}

const ROW = 'block w-full truncate rounded px-2 py-1 text-start text-sm text-fg-muted hover:bg-bg-hover hover:text-fg';

/** A document's row. A title cut short is shown whole beside the rail, clear of the rows below it. */
function DocRowButton({ doc, active, onSelect }: { doc: DocRow; active: boolean; onSelect: (slug: string) => void }) {
  const { ref, cut } = useTextCut<HTMLButtonElement>(doc.title);
  return (
    <Tooltip content={doc.title} placement="end" floating fill disabled={!cut}>
      <button
        ref={ref}
        type="button"
        aria-current={active ? 'page' : undefined}
        className={cn(ROW, active && 'bg-bg-selected text-fg')}
        onClick={() => onSelect(doc.slug)}
      >
        {doc.title}
      </button>
    </Tooltip>
  );
}

export function BrainRail({ categories, docs, archived, activeSlug, canEdit, onSelect, onNewDoc, onNewCategory }: BrainRailProps) {
  const [showArchived, setShowArchived] = useState(false);
  const row = (doc: DocRow) => (
    <li key={doc.id}>
      <DocRowButton doc={doc} active={doc.slug === activeSlug} onSelect={onSelect} />
    </li>
  );
  return (
    <nav aria-label="Knowledge base" className="flex h-full flex-col gap-3 p-4">
      <div className="flex items-center justify-between gap-2">
        {/*
          Beside the button; too narrow for one line, each count takes a line
          of its own, never cut, and the separator starts the second line
          rather than ending the first.
        */}
        <p className="min-w-0 text-xs text-fg-faint">
          <span className="whitespace-nowrap">{counted(docs.length, 'document', 'documents')}</span>{' '}
          <span className="whitespace-nowrap">· {counted(categories.length, 'category', 'categories')}</span>
        </p>
        {canEdit && (
          <Button size="sm" variant="ghost" className="shrink-0" onClick={onNewCategory}>
            New category
          </Button>
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {docsByCategory(categories, docs).map(({ category, docs: inCategory }) => (
          <section key={category.slug} className="mb-4">
            <h3 className="flex items-center justify-between px-2 pb-1 font-mono text-xs uppercase tracking-label text-fg-faint">
              <span className="flex min-w-0 items-center gap-1">
                <TruncatedText text={category.label} />
                <span>{inCategory.length}</span>
              </span>
              {canEdit && (
                <button
                  type="button"
                  aria-label={`New document in ${category.label}`}
                  className="rounded p-0.5 hover:bg-bg-hover hover:text-fg"
                  onClick={() => onNewDoc(category.slug)}
                >
                  <Plus size={12} aria-hidden="true" />
                </button>
              )}
            </h3>
            {inCategory.length === 0 ? <p className="px-2 text-sm text-fg-faint">Nothing here yet.</p> : <ul>{inCategory.map(row)}</ul>}
          </section>
        ))}
        {archived.length > 0 && (
          <section>
            <button
              type="button"
              aria-expanded={showArchived}
              className="flex w-full justify-between px-2 pb-1 font-mono text-xs uppercase tracking-label text-fg-faint"
              onClick={() => setShowArchived((v) => !v)}
            >
              Archived <span>{archived.length}</span>
            </button>
            {showArchived && <ul>{archived.map(row)}</ul>}
          </section>
        )}
      </div>
      <p className="text-xs text-fg-faint">{canEdit ? 'Owner-editable · no git round-trip' : 'Studio knowledge'}</p>
    </nav>
  );
}
