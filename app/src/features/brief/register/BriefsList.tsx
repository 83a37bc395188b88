// The briefs register: every brief version in the workspace, newest touch first.
import { useMemo, useState } from 'react';
import { Link } from '@tanstack/react-router';
import { FileText } from 'lucide-react';
import { Badge, Button, EmptyState, StatusDot, Table, Tooltip, useToast, type TableColumn } from '@/components/ui';
import { PageHeader, StatRow, StatTile, readGate } from '@/components/layout';
import { useQueryClient } from '@tanstack/react-query';
import { useRole, useSession } from '@/features/auth/session';
import { DeleteDraftDialog, renderFor } from '@/features/danger';
import { describePurgeFailure, type PurgeFailure } from '@/lib/purge';
import { BriefStatusBadge } from '@/features/brief/editor/BriefStatusBadge';
import { displayStoredVersion } from '@/lib/brief';
import { ARCHIVED_MEANING, allArchivedSentence, archivedMetaSuffix, archivedToggleLabel, deleteBriefDraft, invalidateAfterDeletion, isArchived } from '@/lib/data';
import { counted, houseDate, timeAgo } from '@/lib/format';
import { ROLE_LABELS, can, holders } from '@/lib/roles';
import { briefsStats, useBriefIndex, type BriefIndex, type BriefIndexEntry } from './briefIndex';

export const AUTHORED_BY = `Authored by ${holders('brief.author').map((role) => ROLE_LABELS[role]).join(' or ')}`;

export interface BriefsRegisterProps {
  index: BriefIndex;
  author: boolean;
  showArchived: boolean;
  onToggleArchived: () => void;
  /** Present for the owner, the one role that may delete a draft. */
  onDelete?: (entry: BriefIndexEntry) => void;
}

export function BriefsRegister({ index, author, showArchived, onToggleArchived, onDelete }: BriefsRegisterProps) {
  const archived = index.archivedEntries.length;
  const rows = showArchived ? [...index.entries, ...index.archivedEntries] : index.entries;
  const toggle = archived > 0 && (
    <Button size="sm" variant="ghost" onClick={onToggleArchived}>
      {archivedToggleLabel(archived, showArchived)}
    </Button>
  );
  if (index.entries.length === 0 && archived === 0) {
    return (
      <EmptyState
        icon={FileText}
        title="No briefs yet"
        description="A brief is Stage 1 of every build: ten sections with a binary verdict, walked through a section at a time."
        action={author ? <Link to="/briefs/new"><Button variant="secondary">New brief</Button></Link> : undefined}
      />
    );
  }
  if (index.entries.length === 0 && !showArchived) {
    return <EmptyState icon={FileText} title="No active briefs" description={`${allArchivedSentence(archived, 'brief')} ${ARCHIVED_MEANING}`} action={toggle || undefined} />;
  }
  const columns: TableColumn<BriefIndexEntry>[] = [
    {
      key: 'project',
      header: 'Project',
      cell: (entry) => (
        <a href={`#/briefs/${entry.brief.id}`} className="flex flex-col hover:underline">
          <span className="text-xs text-fg-muted">{entry.project.client_name}</span>
          <span className="flex items-center gap-2 text-fg">
            {entry.project.name}
            {isArchived(entry.project) && <Badge>archived</Badge>}
          </span>
        </a>
      ),
    },
    { key: 'version', header: 'Version', mono: true, cell: (entry) => displayStoredVersion(entry.brief.version) },
    { key: 'state', header: 'State', cell: (entry) => <BriefStatusBadge status={entry.brief.status} /> },
    {
      key: 'lint',
      header: 'Lint',
      cell: (entry) =>
        entry.brief.lint_verdict === 'PASS' ? (
          <StatusDot tone="ok" label="PASS" showLabel />
        ) : (
          <StatusDot tone="danger" label={`FAIL · ${entry.brief.lint_findings.length}`} showLabel />
        ),
    },
    {
      key: 'updated',
      header: 'Updated',
      cell: (entry) => (
        <Tooltip content={houseDate(entry.brief.updated_at)}>
          <span tabIndex={0}>{timeAgo(entry.brief.updated_at)}</span>
        </Tooltip>
      ),
    },
  ];
  if (onDelete) {
    columns.push({
      key: 'delete',
      header: '',
      align: 'end',
      cell: (entry) =>
        entry.brief.status === 'draft' ? (
          <Button size="sm" variant="danger" onClick={() => onDelete(entry)}>
            Delete draft
          </Button>
        ) : null,
    });
  }
  return (
    <section className="flex flex-col gap-3" aria-labelledby="briefs-table-heading">
      <div className="flex items-baseline justify-between gap-4">
        <h3 id="briefs-table-heading" className="font-medium text-fg">
          Briefs
        </h3>
        <span className="flex items-center gap-3 text-sm text-fg-muted">
          <span data-testid="briefs-count">
            {counted(index.entries.length, 'brief')}{archivedMetaSuffix(archived)}
          </span>
          {toggle}
        </span>
      </div>
      <Table caption="Briefs" columns={columns} rows={rows} rowKey={(entry) => entry.brief.id} />
    </section>
  );
}

export function BriefsList() {
  const role = useRole();
  const index = useBriefIndex();
  const [showArchived, setShowArchived] = useState(false);
  const now = useMemo(() => Date.now(), []);
  const { client } = useSession();
  const qc = useQueryClient();
  const { toast } = useToast();
  // Held while the dialog is open, so it survives the index refresh that follows.
  const [deleting, setDeleting] = useState<BriefIndexEntry | null>(null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<PurgeFailure | null>(null);
  const confirmDelete = async () => {
    if (!deleting) return;
    setBusy(true);
    try {
      const tombstone = await deleteBriefDraft(client, deleting.brief.id);
      setDeleting(null);
      await invalidateAfterDeletion(qc);
      toast({
        title: `Deleted ${tombstone.slug}`,
        description: 'The draft and everything attached to it is gone. A tombstone records who deleted it and when.',
        tone: 'warn',
      });
    } catch (err) {
      setFailure(describePurgeFailure(err));
    } finally {
      setBusy(false);
    }
  };
  const author = can(role, 'brief.author');
  const gate = readGate([index], 'Reading the workspace…');
  const stats = index.data ? briefsStats(index.data.entries, now) : null;
  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="Briefs"
        actions={
          author ? (
            <Link to="/briefs/new">
              <Button variant="secondary">New brief</Button>
            </Link>
          ) : (
            <Badge>{AUTHORED_BY}</Badge>
          )
        }
        stats={
          stats && (
            <StatRow>
              <StatTile label="Drafts" value={stats.drafts} hint="Unsigned, still open" />
              <StatTile label="Signed" value={stats.signed} hint="The version this build reads" />
              <StatTile
                label="Awaiting signature"
                value={stats.awaitingSignature}
                tone={stats.awaitingSignature > 0 ? 'warn' : 'neutral'}
                hint={stats.awaitingSignature > 0 ? 'Every answer is in — sign when ready' : 'Nothing is ready to sign'}
              />
              <StatTile
                label="Oldest draft"
                value={stats.oldestDraft ? `${stats.oldestDraft.days}d` : '—'}
                hint={stats.oldestDraft ? stats.oldestDraft.name : 'No draft open'}
              />
            </StatRow>
          )
        }
      />
      {gate ??
        (index.data && (
          <BriefsRegister
            index={index.data}
            author={author}
            showArchived={showArchived}
            onToggleArchived={() => setShowArchived((v) => !v)}
            onDelete={
              renderFor(role)
                ? (entry) => {
                    setFailure(null);
                    setDeleting(entry);
                  }
                : undefined
            }
          />
        ))}
      <DeleteDraftDialog
        open={deleting !== null}
        version={deleting?.brief.version ?? '1.0'}
        projectName={deleting?.project.name ?? 'this project'}
        clientName={deleting?.project.client_name ?? 'this client'}
        busy={busy}
        failure={failure}
        onCancel={() => setDeleting(null)}
        onConfirm={() => void confirmDelete()}
      />
    </div>
  );
}
