// The briefs register: every brief version in the workspace, newest touch first.
import { useMemo, useState } from 'react';
import { Link } from '@tanstack/react-router';
import { FileText } from 'lucide-react';
import { Badge, Button, EmptyState, StatusDot, Table, Tooltip, type TableColumn } from '@/components/ui';
import { PageHeader, StatRow, StatTile, readGate } from '@/components/layout';
import { useRole } from '@/features/auth/session';
import { BriefStatusBadge } from '@/features/brief/editor/BriefStatusBadge';
import { displayVersion } from '@/lib/brief';
import { ARCHIVED_MEANING, allArchivedSentence, archivedMetaSuffix, archivedToggleLabel, isArchived } from '@/lib/data';
import { houseDate, timeAgo } from '@/lib/format';
import { ROLE_LABELS, can, holders } from '@/lib/roles';
import { briefsStats, useBriefIndex, type BriefIndex, type BriefIndexEntry } from './briefIndex';

export const AUTHORED_BY = `Authored by ${holders('brief.author').map((role) => ROLE_LABELS[role]).join(' or ')}`;

export interface BriefsRegisterProps {
  index: BriefIndex;
  author: boolean;
  showArchived: boolean;
  onToggleArchived: () => void;
}

export function BriefsRegister({ index, author, showArchived, onToggleArchived }: BriefsRegisterProps) {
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
    { key: 'version', header: 'Version', mono: true, cell: (entry) => displayVersion(entry.brief.version) },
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
  return (
    <section className="flex flex-col gap-3" aria-labelledby="briefs-table-heading">
      <div className="flex items-baseline justify-between gap-4">
        <h3 id="briefs-table-heading" className="font-medium text-fg">
          Briefs
        </h3>
        <span className="flex items-center gap-3 text-sm text-fg-muted">
          <span data-testid="briefs-count">
            {index.entries.length} briefs{archivedMetaSuffix(archived)}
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
      {gate ?? (index.data && <BriefsRegister index={index.data} author={author} showArchived={showArchived} onToggleArchived={() => setShowArchived((v) => !v)} />)}
    </div>
  );
}
