// Start v1.0 of a brief, for a project the studio already has or a new one.
import { useState, type KeyboardEvent } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from '@tanstack/react-router';
import { Button, FieldRow, isPlainEnter, SegmentedControl, Select, TextInput } from '@/components/ui';
import { PageHeader, readGate } from '@/components/layout';
import { useRole, useSession } from '@/features/auth/session';
import { archivedToggleLabel, createDraft, dataKeys, invalidateBriefs } from '@/lib/data';
import { can } from '@/lib/roles';
import { AUTHORED_BY } from './BriefsList';
import { useBriefIndex } from './briefIndex';

const ROLES = AUTHORED_BY.slice('Authored by '.length);

export function NewBrief() {
  const role = useRole();
  const { client } = useSession();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const index = useBriefIndex();
  const [mode, setMode] = useState<'existing' | 'new'>('existing');
  const [projectId, setProjectId] = useState('');
  const [clientName, setClientName] = useState('');
  const [projectName, setProjectName] = useState('');
  const [showArchived, setShowArchived] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (!can(role, 'brief.author')) {
    return (
      <div className="flex flex-col gap-4">
        <PageHeader title="New brief" />
        <p className="max-w-prose text-fg-muted">
          Stage 1 belongs to the Client Manager (docs/11 §2), so briefs are started by {ROLES}. Your role can read every brief in the workspace, and the
          database enforces the same line regardless of what this screen offers.
        </p>
      </div>
    );
  }

  const ready = !busy && (mode === 'existing' ? projectId !== '' : clientName.trim() !== '' && projectName.trim() !== '');
  const start = async () => {
    setBusy(true);
    setError(null);
    try {
      const draft = await createDraft(
        client,
        mode === 'existing' ? { projectId } : { newProject: { name: projectName.trim(), clientName: clientName.trim() } },
      );
      await Promise.all([invalidateBriefs(qc, draft.project_id), qc.invalidateQueries({ queryKey: dataKeys.briefs.all() })]);
      void navigate({ to: '/briefs/$briefId', params: { briefId: draft.id } });
    } catch (err) {
      setError(err instanceof Error && err.message !== '' ? err.message : 'The draft could not be created.');
      setBusy(false);
    }
  };

  // Enter in either name sends the form once it can start, as the button would.
  const startOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!isPlainEnter(event) || !ready) return;
    event.preventDefault();
    void start();
  };

  const data = index.data;
  const startable = new Set((data?.startable ?? []).map((p) => p.id));
  const label = (p: { client_name: string; name: string }) => `${p.client_name} — ${p.name}`;
  const options = data
    ? [
        ...data.startable.map((p) => ({ value: p.id, label: label(p) })),
        ...data.projects.filter((p) => !startable.has(p.id)).map((p) => ({ value: p.id, label: `${label(p)} (already has a brief)`, disabled: true })),
        ...(showArchived ? data.archivedProjects.map((p) => ({ value: p.id, label: `${label(p)} (archived — the board will not move it)`, disabled: true })) : []),
      ]
    : [];
  const archivedCount = data?.archivedProjects.length ?? 0;
  const hint =
    data && data.startable.length === 0
      ? `Every live project in the workspace already has a brief. Start a new project instead — or open the signed brief and amend it, which is how a signed version changes.${archivedCount > 0 ? ' Archived projects cannot start one: the board will not move them.' : ''}`
      : 'Only projects without a brief can start one — one draft per project, and a signed brief changes through an amendment.';

  return (
    <div className="flex max-w-2xl flex-col gap-6">
      <PageHeader
        title="New brief"
        description="Every build starts here: v1.0 of the brief, as a draft you can leave and come back to. It is saved as you type, and nothing is final until you sign it."
      />
      <p className="text-fg-muted">
        This is not a website form. It asks first what kind of engagement this is, and the questions that follow come from that answer.
      </p>
      <FieldRow id="new-brief-for" label="This brief is for" kind="group">
        <SegmentedControl
          name="new-brief-for"
          value={mode}
          onValueChange={(value) => {
            setMode(value as 'existing' | 'new');
            setError(null);
          }}
          options={[
            { value: 'existing', label: 'A project we already have' },
            { value: 'new', label: 'A new project' },
          ]}
        />
      </FieldRow>
      {mode === 'existing' ? (
        (readGate([index], 'Reading the workspace…') ?? (
          <div className="flex flex-col gap-2">
            <FieldRow id="new-brief-project" label="Project" required hint={hint}>
              <Select
                id="new-brief-project"
                placeholder="Choose a project"
                value={projectId}
                disabled={data?.startable.length === 0}
                options={options}
                onChange={(e) => setProjectId(e.target.value)}
              />
            </FieldRow>
            {archivedCount > 0 && (
              <div>
                <Button size="sm" variant="ghost" onClick={() => setShowArchived((v) => !v)}>
                  {archivedToggleLabel(archivedCount, showArchived)}
                </Button>
              </div>
            )}
          </div>
        ))
      ) : (
        <>
          <FieldRow id="new-brief-client" label="Client" required hint="The business, as they call themselves. The legal entity is asked for in §1.">
            <TextInput id="new-brief-client" placeholder="Kettle & Crumb" value={clientName} onChange={(e) => setClientName(e.target.value)} onKeyDown={startOnEnter} />
          </FieldRow>
          <FieldRow id="new-brief-name" label="Project" required hint="What this build is — “site”, “catalogue”, “booking flow”. It shows on the board.">
            <TextInput id="new-brief-name" placeholder="Website" value={projectName} onChange={(e) => setProjectName(e.target.value)} onKeyDown={startOnEnter} />
          </FieldRow>
        </>
      )}
      {error && (
        <p role="alert" className="text-danger-text">
          {error}
        </p>
      )}
      <div className="flex gap-2">
        <Button variant="primary" disabled={!ready} loading={busy} onClick={() => void start()}>
          Start the brief
        </Button>
        <Button variant="secondary" onClick={() => void navigate({ to: '/briefs' })}>
          Cancel
        </Button>
      </div>
    </div>
  );
}
