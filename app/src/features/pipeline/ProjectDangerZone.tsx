import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useNavigate } from '@tanstack/react-router';
import { useToast } from '@/components/ui/Toast';
import { useSession } from '@/features/auth/session';
import { DangerSection, DeleteProjectDialog } from '@/features/danger';
import { dataKeys, deleteProject, deletionPreview, invalidateAfterDeletion } from '@/lib/data';
import { describePurgeFailure, type PurgeFailure } from '@/lib/purge';
import type { AppRoleName, ProjectRow } from '@/lib/supabase';

export interface ProjectDangerZoneProps {
  project: ProjectRow;
  role: AppRoleName | null;
}

/**
 * The one destructive control, outside the tabs so it is never one mis-click
 * from the Advance button. The host keys it by project, so a change of
 * project closes the dialog and forgets its failure.
 */
export function ProjectDangerZone({ project, role }: ProjectDangerZoneProps) {
  const { client } = useSession();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const { toast } = useToast();
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<PurgeFailure | null>(null);

  // Read only while the dialog is open and never served from cache: a count
  // shown before a destructive confirm must be of the rows as they are now.
  const preview = useQuery({
    queryKey: [...dataKeys.projects.detail(project.id), 'deletion-preview'],
    queryFn: () => deletionPreview(client, project.id),
    enabled: open,
    staleTime: 0,
    gcTime: 0,
  });

  const confirm = async (typedSlug: string) => {
    if (busy) return;
    setBusy(true);
    setFailure(null);
    try {
      const tombstone = await deleteProject(client, project.id, typedSlug);
      setOpen(false);
      setBusy(false);
      // The board first: the sweep re-reads everything, and this screen cannot render without its project.
      await navigate({ to: '/pipeline', search: {} });
      await invalidateAfterDeletion(queryClient);
      toast({
        tone: 'warn',
        title: `Deleted ${tombstone.slug}`,
        description: 'The project and everything under it is gone. A tombstone records who deleted it, when, and how much went.',
      });
    } catch (error) {
      setBusy(false);
      setFailure(describePurgeFailure(error));
      // The platform may have closed the dialog while it was busy.
      setOpen(true);
    }
  };

  return (
    <>
      <DangerSection
        role={role}
        id="project-danger"
        action="Delete this project…"
        onOpen={() => {
          setFailure(null);
          setOpen(true);
        }}
      >
        Deleting {project.name} removes its briefs, its stage history and every piece of imported evidence, in one
        transaction. Signed briefs and stage transitions are append-only and cannot be removed any other way — this is the
        one door, and it does not close halfway. A tombstone survives it.
      </DangerSection>
      <DeleteProjectDialog
        open={open}
        slug={project.slug}
        projectName={project.name}
        clientName={project.client_name}
        counts={open && preview.data ? preview.data.counts : null}
        busy={busy}
        failure={failure}
        onCancel={() => {
          if (!busy) setOpen(false);
        }}
        onConfirm={(typed) => void confirm(typed)}
      />
    </>
  );
}
