// The project header's Client control: which client row the build belongs to.
import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useToast } from '@/components/ui/Toast';
import { useSession } from '@/features/auth/session';
import { ClientPicker } from '@/features/clients/ClientPicker';
import { invalidateProjectClientLink, linkProjectToClient } from '@/lib/data';
import type { ClientRow, ProjectRow } from '@/lib/supabase';

export interface ProjectClientControlProps {
  project: ProjectRow;
  clients: readonly ClientRow[];
  /** The register is still being read: a pick now would be made over a partial list. */
  reading?: boolean;
}

export function ProjectClientControl({ project, clients, reading = false }: ProjectClientControlProps) {
  const { client } = useSession();
  const qc = useQueryClient();
  const { toast } = useToast();
  const [busy, setBusy] = useState(false);
  const change = async (clientId: string | null) => {
    setBusy(true);
    try {
      await linkProjectToClient(client, project.id, clientId);
      await invalidateProjectClientLink(qc, project.id);
    } catch (err) {
      toast({
        title: 'The client link did not save',
        description: err instanceof Error && err.message !== '' ? err.message : 'Something went wrong.',
        tone: 'danger',
      });
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="min-w-56">
      <ClientPicker id={`project-client-${project.id}`} clients={clients} value={project.client_id ?? null} disabled={busy || reading} onChange={(id) => void change(id)} />
    </div>
  );
}
