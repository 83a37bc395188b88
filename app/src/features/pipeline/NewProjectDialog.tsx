import { useCallback, useMemo, useRef, useState, type ChangeEvent, type FormEvent } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useNavigate } from '@tanstack/react-router';
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import { FieldRow } from '@/components/ui/field';
import { TextInput } from '@/components/ui/TextInput';
import { useToast } from '@/components/ui/Toast';
import { useRole, useSession } from '@/features/auth/session';
import { createProject, dataKeys, invalidateProjects, listClients, slugify } from '@/lib/data';
import { ClientPicker } from '@/features/clients/ClientPicker';
import { can } from '@/lib/roles';

/** A typing limit only: the backend checks nothing but non-blank names, and a card truncates long before. */
export const NAME_MAX = 120;

export const PROJECT_NAME_HINT = 'What this build is, in a few words.';

export const CLIENT_RECORD_HINT = 'Optional. Link it and the client screen gains this build, its money and its agreement.';
export const CLIENT_RECORD_LINKED_HINT = 'Linked — the header eyebrow will read the name off the client row.';

export function projectNameHint(name: string): string {
  const trimmed = name.trim();
  return trimmed === '' ? PROJECT_NAME_HINT : `Slug: ${slugify(trimmed)}`;
}

function errorMessage(error: unknown): string {
  if (error instanceof Error && error.message.trim() !== '') return error.message;
  if (typeof error === 'object' && error !== null) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message.trim() !== '') return message;
  }
  return 'The project could not be created.';
}

export interface NewProjectDialogProps {
  open: boolean;
  onClose: () => void;
}

/**
 * A project is born at stage 1 with nothing proven about it, so the dialog
 * asks for nothing the brief will settle and offers no stage and no slug.
 */
export function NewProjectDialog({ open, onClose }: NewProjectDialogProps) {
  const { client } = useSession();
  const queryClient = useQueryClient();
  const { toast } = useToast();
  const navigate = useNavigate();
  const [clientName, setClientName] = useState('');
  const [clientId, setClientId] = useState<string | null>(null);
  const [name, setName] = useState('');
  const mayClients = can(useRole(), 'clients.manage');
  const clients = useQuery({ queryKey: dataKeys.clients.list(), queryFn: () => listClients(client), enabled: open && mayClients });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const busyRef = useRef(false);

  const ready = clientName.trim() !== '' && name.trim() !== '';

  const reset = () => {
    setClientName('');
    setClientId(null);
    setName('');
    setError(null);
    setBusy(false);
    busyRef.current = false;
  };
  // The handlers and the footer keep their identity across keystrokes, so a
  // letter typed redraws the field it lands in and its hint, not the client
  // record's list or the buttons.
  const close = useCallback(() => {
    if (busyRef.current) return;
    reset();
    onClose();
  }, [onClose]);
  const typeClientName = useCallback((e: ChangeEvent<HTMLInputElement>) => setClientName(e.target.value), []);
  const typeName = useCallback((e: ChangeEvent<HTMLInputElement>) => setName(e.target.value), []);
  const pickClient = useCallback(
    (id: string | null) => {
      setClientId(id);
      const picked = (clients.data ?? []).find((c) => c.id === id);
      // Typed text is never replaced: only a blank Client field takes the pick's name.
      if (picked) setClientName((typed) => (typed.trim() === '' ? picked.business_name : typed));
    },
    [clients.data],
  );

  const create = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!ready || busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setError(null);
    const trimmedName = name.trim();
    try {
      const project = await createProject(client, { name: trimmedName, clientName: clientName.trim(), clientId });
      await invalidateProjects(queryClient);
      toast({
        tone: 'ok',
        title: `${project.name} created at stage 1`,
        description: 'Stage 1 belongs to the Client Manager — the brief is what opens stage 2.',
      });
      reset();
      onClose();
      void navigate({ to: '/projects/$projectId', params: { projectId: project.id } });
    } catch (failure) {
      busyRef.current = false;
      setBusy(false);
      setError(errorMessage(failure));
    }
  };

  const footer = useMemo(
    () => (
      <>
        <Button variant="ghost" onClick={close} disabled={busy}>
          Cancel
        </Button>
        <Button variant="primary" type="submit" form="new-project-form" disabled={!ready} loading={busy}>
          Create project
        </Button>
      </>
    ),
    [close, busy, ready],
  );

  return (
    <Dialog
      open={open}
      onClose={close}
      size="sm"
      title="New project"
      description="It starts at stage 1 — Brief. Nothing else about it is assumed."
      dismissible={!busy}
      footer={footer}
    >
      <form id="new-project-form" className="flex flex-col gap-4" onSubmit={create}>
        <FieldRow id="new-project-client" label="Client" required hint="The business, as they call themselves.">
          <TextInput
            data-autofocus=""
            value={clientName}
            maxLength={NAME_MAX}
            onChange={typeClientName}
          />
        </FieldRow>
        {mayClients && (clients.data ?? []).length > 0 && (
          <ClientPicker
            id="new-project-client-row"
            label="Client record"
            hint={clientId === null ? CLIENT_RECORD_HINT : CLIENT_RECORD_LINKED_HINT}
            clients={clients.data ?? []}
            value={clientId}
            disabled={busy}
            onChange={pickClient}
          />
        )}
        <FieldRow id="new-project-name" label="Project" required hint={projectNameHint(name)}>
          <TextInput value={name} maxLength={NAME_MAX} onChange={typeName} />
        </FieldRow>
        {error !== null && (
          <div role="alert" className="rounded-lg border border-danger-text/30 bg-danger-surface px-3 py-2 text-danger-text">
            {error}
          </div>
        )}
      </form>
    </Dialog>
  );
}
