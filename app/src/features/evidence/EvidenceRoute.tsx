// The Evidence screen: one project's archive in three lanes, the hand-over
// of a pack, and the import dialog every evidence file enters through.
import { useState, type ReactNode } from 'react';
import { useNavigate, useParams } from '@tanstack/react-router';
import { Archive, FolderSearch } from 'lucide-react';
import { PageHeader } from '@/components/layout/PageHeader';
import { readGate } from '@/components/layout/readGate';
import { StatRow, StatTile } from '@/components/layout/StatTile';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { EmptyState } from '@/components/ui/EmptyState';
import { Select } from '@/components/ui/Select';
import { useToast } from '@/components/ui/Toast';
import { PAGE_STACK } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { hashHref } from '@/features/pipeline/model';
import { ARCHIVED_LABEL, ARCHIVED_MEANING, allArchivedProjectsSentence, archivedToggleLabel, policyAllows } from '@/lib/data';
import { can, ROLE_LABELS, ROLES_IN_ORDER } from '@/lib/roles';
import type { ProjectRow, ReleaseHandoffRow } from '@/lib/supabase';
import { refusalText } from './archiving';
import { EvidenceSummary } from './EvidenceSummary';
import { HandoverDialog, type PendingHandover } from './HandoverDialog';
import { ImportButton, ImportDialog } from './ImportDialog';
import { HandoffLane, InternalTestLane, QaLane } from './Lanes';
import { projectOptions, projectSelection } from './selection';
import { evidenceStats, projectLabel, useEvidenceLanes, useHandoffMove, useProjects } from './useEvidence';

export function ArchivedMarker({ project }: { project: Pick<ProjectRow, 'status'> }) {
  return project.status === 'archived' ? <Badge tone="danger">{ARCHIVED_LABEL}</Badge> : null;
}

export function ProjectPicker({ offered, value, onChange }: { offered: readonly ProjectRow[]; value: string; onChange: (id: string) => void }) {
  const options = projectOptions(offered);
  return (
    <Select
      aria-label="Project"
      size="sm"
      // A native select is as wide as its longest name; capped, it keeps Import evidence beside it.
      className="max-w-80 truncate"
      title={options.find((option) => option.value === value)?.label}
      value={value}
      options={options}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

export const IMPORTER_ROLES = ROLES_IN_ORDER.filter((r) => can(r, 'evidence.import') || can(r, 'handoff.import'));

export function EvidenceRoute() {
  const params = useParams({ strict: false }) as { projectId?: string };
  const navigate = useNavigate();
  const projects = useProjects();
  const [showArchived, setShowArchived] = useState(false);
  const gate = readGate([projects], 'Reading projects…');
  if (gate !== null) return gate;
  const selection = projectSelection(projects.data ?? [], params.projectId ?? null, showArchived);
  const { selected } = selection;

  const toggle =
    selection.archived.length > 0 && !selection.forcedArchived ? (
      <Button size="sm" variant="ghost" onClick={() => setShowArchived((s) => !s)}>
        {archivedToggleLabel(selection.archived.length, selection.listArchived)}
      </Button>
    ) : null;

  if (!selected) {
    const onlyArchived = selection.archived.length > 0;
    return (
      <div className={PAGE_STACK}>
        <PageHeader title="Evidence" />
        {onlyArchived ? (
          <EmptyState
            icon={Archive}
            title="No active projects"
            description={`${allArchivedProjectsSentence(selection.archived.length)} ${ARCHIVED_MEANING}`}
            action={toggle}
          />
        ) : (
          <EmptyState
            icon={FolderSearch}
            title="No projects yet"
            description="Evidence belongs to a project. Create one on the pipeline board, then import its INTERNAL-TEST.md, QA-REPORT.md and RELEASE-HANDOFF.md here."
          />
        )}
      </div>
    );
  }

  return (
    <ProjectArchive
      key={selected.id}
      project={selected}
      picker={
        <span className="inline-flex items-center gap-2">
          <ProjectPicker
            offered={selection.offered}
            value={selected.id}
            onChange={(id) => void navigate({ to: '/evidence/$projectId', params: { projectId: id } })}
          />
          {toggle}
        </span>
      }
    />
  );
}

function ProjectArchive({ project, picker }: { project: ProjectRow; picker: ReactNode }) {
  const { session } = useSession();
  const role = session?.profile.role ?? null;
  const { toast } = useToast();
  const lanes = useEvidenceLanes(project.id);
  const move = useHandoffMove(project.id);
  const [importing, setImporting] = useState(false);
  const [pending, setPending] = useState<PendingHandover | null>(null);
  const stats = evidenceStats(lanes.data);
  const mayImport = can(role, 'evidence.import') || can(role, 'handoff.import');
  const label = projectLabel(project);
  const data = lanes.data;
  const empty = data && data.internalTests.length + data.qaReports.length + data.releaseHandoffs.length === 0;

  const confirmMove = async ({ row, to }: PendingHandover) => {
    try {
      await move.mutateAsync({ handoffId: row.id, to });
      toast({ title: `Pack v${row.version} ${to}`, tone: 'ok' });
      setPending(null);
    } catch (e) {
      toast({ title: 'Not moved', description: refusalText(e, 'The hand-over did not go through.'), tone: 'danger', duration: 0 });
      setPending(null);
    }
  };

  const dash = (n: number | undefined) => (n === undefined ? '—' : String(n));
  let content = readGate([lanes], 'Reading the archive…');
  if (content === null && data) {
    content = empty ? (
      <EmptyState
        icon={Archive}
        title="Nothing archived for this project"
        description="INTERNAL-TEST.md, QA-REPORT.md and RELEASE-HANDOFF.md are written in the project repo by Claude Code. This screen reads them — it never writes them."
        action={mayImport ? <Button onClick={() => setImporting(true)}>Import the first one</Button> : undefined}
      />
    ) : (
      <div className="grid grid-cols-1 gap-4 xl:grid-cols-3">
        <InternalTestLane rows={data.internalTests} />
        <QaLane rows={data.qaReports} />
        <HandoffLane
          rows={data.releaseHandoffs}
          maySubmit={policyAllows('release_handoffs_submit', role)}
          mayAccept={policyAllows('release_handoffs_accept', role)}
          onMove={(row: ReleaseHandoffRow, to) => setPending({ row, to })}
          movingId={move.isPending ? (pending?.row.id ?? null) : null}
        />
      </div>
    );
  }
  return (
    <div className={PAGE_STACK}>
      <PageHeader
        eyebrow={
          // Laid out as text: the names wrap between their words, and the
          // separator, held to the project name by a no-break space, starts
          // a line rather than ending one.
          <>
            {project.client_name && <>{project.client_name} </>}
            {project.client_name && <span aria-hidden="true">·{'\u00a0'}</span>}
            <a href={hashHref(`/projects/${project.id}`)} className="hover:text-fg">
              {project.name}
            </a>
          </>
        }
        title="Evidence archive"
        // The picker and the import button are wider than the room beside most project names.
        actionsBelow
        actions={
          <span className="inline-flex flex-wrap items-center gap-2">
            {picker}
            <ImportButton onClick={() => setImporting(true)} disabled={!mayImport} />
          </span>
        }
        facts={
          <span className="inline-flex flex-wrap items-center gap-2">
            <Badge variant="outline">STAGE {project.stage}</Badge>
            <ArchivedMarker project={project} />
            <EvidenceSummary projectId={project.id} size="md" showAbsent />
          </span>
        }
        description={
          mayImport ? undefined : `Evidence is imported by ${IMPORTER_ROLES.map((r) => ROLE_LABELS[r]).join(', ')} — your role reads the archive.`
        }
        stats={
          <StatRow>
            <StatTile label="Internal tests" value={dash(stats?.internalTests)} />
            <StatTile label="QA reports" value={dash(stats?.qaReports)} />
            <StatTile label="Release handoffs" value={dash(stats?.releaseHandoffs)} />
            <StatTile
              label="Open blockers"
              value={dash(stats?.openBlockers)}
              tone={stats && stats.openBlockers > 0 ? 'warn' : 'neutral'}
              hint={stats && stats.openBlockers > 0 ? 'On the newest QA run' : undefined}
            />
          </StatRow>
        }
      />
      {content}
      <ImportDialog open={importing} onClose={() => setImporting(false)} projectId={project.id} projectLabel={label} lanes={data} />
      <HandoverDialog pending={pending} moving={move.isPending} onCancel={() => setPending(null)} onConfirm={(p) => void confirmMove(p)} />
    </div>
  );
}
