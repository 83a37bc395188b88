import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useParams, useRouter } from '@tanstack/react-router';
import { PageHeader } from '@/components/layout/PageHeader';
import { readGate } from '@/components/layout/readGate';
import { EmptyState } from '@/components/ui/EmptyState';
import { useRole, useSession } from '@/features/auth/session';
import { archivedDocs, listDocCategories, listDocs, liveDocs, setDocArchived, updateDoc, type DocInput } from '@/lib/data';
import { dataKeys, invalidateBrain } from '@/lib/data/keys';
import { can } from '@/lib/roles';
import { BrainEditor } from './BrainEditor';
import { BrainRail } from './BrainRail';
import { NewCategoryDialog, NewDocDialog } from './dialogs';

export function BrainRoute() {
  const role = useRole();
  const { client } = useSession();
  const qc = useQueryClient();
  const router = useRouter();
  const params = useParams({ strict: false }) as { slug?: string };
  const slug = params.slug ?? null;
  const allowed = can(role, 'brain.view');
  const canEdit = can(role, 'brain.edit');
  const categories = useQuery({ queryKey: dataKeys.brain.categories(), queryFn: () => listDocCategories(client), enabled: allowed });
  const docs = useQuery({ queryKey: dataKeys.brain.docs(), queryFn: () => listDocs(client), enabled: allowed });
  const [newDoc, setNewDoc] = useState<{ open: boolean; category: string | null }>({ open: false, category: null });
  const [newCategory, setNewCategory] = useState(false);
  const [archiveBusy, setArchiveBusy] = useState(false);
  if (!allowed) return null;

  const header = (
    <PageHeader
      title="Knowledge base"
      description="What the studio knows that changes too often for a pull request, written here by the owner in markdown, with no git round-trip. The Playbook is the read-only half."
    />
  );
  const gate = readGate([categories, docs], 'Reading the knowledge base…');
  if (gate) {
    return (
      <div className="flex flex-col gap-6">
        {header}
        {gate}
      </div>
    );
  }
  const all = docs.data!;
  const doc = slug === null ? undefined : all.find((d) => d.slug === slug);
  const save = async (docId: string, patch: DocInput) => {
    const row = await updateDoc(client, docId, patch);
    await invalidateBrain(qc);
    return row.updated_at;
  };
  const toggleArchive = async () => {
    if (!doc) return;
    setArchiveBusy(true);
    try {
      await setDocArchived(client, doc.id, !doc.is_archived);
      await invalidateBrain(qc);
    } catch {
      // The toggle has no error display of its own; the row stays as it was.
    } finally {
      setArchiveBusy(false);
    }
  };

  return (
    <div className="flex h-full min-h-0">
      <div className="w-64 shrink-0 overflow-y-auto border-e border-line lg:w-72">
        <BrainRail
          categories={categories.data!}
          docs={liveDocs(all)}
          archived={archivedDocs(all)}
          activeSlug={slug}
          canEdit={canEdit}
          onSelect={(s) => router.history.push(`/brain/${s}`)}
          onNewDoc={(category) => setNewDoc({ open: true, category })}
          onNewCategory={() => setNewCategory(true)}
        />
      </div>
      <div className="flex min-w-0 flex-1 flex-col gap-6 overflow-y-auto ps-[var(--gutter)]">
        {header}
        {slug === null ? (
          <EmptyState title="Pick a document" description="Choose one from the rail, or start a new one — the category rows carry a “+”." />
        ) : doc === undefined ? (
          <EmptyState
            title="No document at that address"
            description={`Nothing in the knowledge base has the slug “${slug}”. It may have been renamed or deleted.`}
          />
        ) : (
          <BrainEditor
            doc={doc}
            categories={categories.data!}
            onSave={save}
            onArchiveToggle={() => void toggleArchive()}
            archiveBusy={archiveBusy}
            canEdit={canEdit}
          />
        )}
      </div>
      <NewDocDialog
        open={newDoc.open}
        categories={categories.data!}
        defaultCategory={newDoc.category}
        onClose={() => setNewDoc((d) => ({ ...d, open: false }))}
      />
      <NewCategoryDialog open={newCategory} onClose={() => setNewCategory(false)} />
    </div>
  );
}
