// The archive's three lanes: every card opens with its chip, badges and
// import date, and ends with the archived file behind a closed disclosure.
import type { ReactNode } from 'react';
import { Panel } from '@/components/layout/Panel';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { EmptyState } from '@/components/ui/EmptyState';
import { ErrorBoundary } from '@/components/ui/ErrorBoundary';
import { computeDelta, describeDelta, isQuietDelta } from '@/lib/evidence';
import { INTERNAL_TEST_FLOOR_KEYS } from '@/lib/gates';
import type { InternalTestRow, QaReportRow, ReleaseHandoffRow } from '@/lib/supabase';
import { counted, formatCount } from '@/lib/format';
import { ArchivedFile } from './ArchivedFile';
import { DeltaBadges } from './DeltaView';
import { blockerTone, HANDOFF_TONE, INTERNAL_TEST_TONE, shortDate, VERDICT_TONE } from './tones';

function Lane({ title, count, empty, children }: { title: string; count: number; empty: { title: string; text: string }; children: ReactNode }) {
  return (
    <Panel title={title} meta={formatCount(count)} aria-label={title}>
      {count === 0 ? (
        <EmptyState size="sm" title={empty.title} description={empty.text} />
      ) : (
        <ul className="flex flex-col gap-3">{children}</ul>
      )}
    </Panel>
  );
}

function CardFault({ chip, error }: { chip: string; error: Error }) {
  return (
    <div role="alert" className="flex flex-col gap-1 text-sm">
      <Badge variant="outline">{chip}</Badge>
      <p className="text-danger-text">This card could not be drawn ({error.message}). The archived record is unchanged; the rest of the archive is unaffected.</p>
    </div>
  );
}

// Each card draws inside its own boundary: a row that cannot be drawn shows
// its fault in its own place and every other card stays.
function CardSlot({ chip, children }: { chip: string; children: ReactNode }) {
  return (
    <li className="flex flex-col gap-2 rounded-md border border-line bg-card p-3">
      <ErrorBoundary fallback={(error) => <CardFault chip={chip} error={error} />}>{children}</ErrorBoundary>
    </li>
  );
}

interface CardProps {
  chip: string;
  badges: ReactNode;
  importedAt: string;
  raw: string;
  /** The archived file's name in the wide reader: "QA report run 3". */
  fileTitle: string;
  children: ReactNode;
}

function Card({ chip, badges, importedAt, raw, fileTitle, children }: CardProps) {
  return (
    <>
      <div className="flex flex-wrap items-center gap-2">
        <Badge variant="outline">{chip}</Badge>
        {badges}
        <span className="ms-auto text-xs text-fg-muted">{shortDate(importedAt)}</span>
      </div>
      {children}
      <ArchivedFile raw={raw} title={fileTitle} importedAt={importedAt} />
    </>
  );
}

const FLOOR = new Set<string>(INTERNAL_TEST_FLOOR_KEYS);

export function floorCounts(row: InternalTestRow): { claimed: number; proven: number } {
  const floor = row.items.filter((i) => i.key !== undefined && FLOOR.has(i.key));
  const claimed = floor.filter((i) => i.claimed === true);
  return { claimed: claimed.length, proven: claimed.filter((i) => (i.evidence ?? '').trim() !== '').length };
}

export function InternalTestLane({ rows }: { rows: readonly InternalTestRow[] }) {
  return (
    <Lane
      title="Internal tests"
      count={rows.length}
      empty={{
        title: 'No internal test imported',
        text: 'INTERNAL-TEST.md is written by the developer at the project repo root, at Stage 4. The stage-5 gate refuses without one.',
      }}
    >
      {rows.map((r) => (
        <CardSlot key={r.id} chip={`RUN ${r.run_number}`}>
          <InternalTestCard row={r} />
        </CardSlot>
      ))}
    </Lane>
  );
}

function InternalTestCard({ row: r }: { row: InternalTestRow }) {
  const { claimed, proven } = floorCounts(r);
  const status = INTERNAL_TEST_TONE[r.status];
  return (
    <Card
      chip={`RUN ${r.run_number}`}
      importedAt={r.imported_at}
      raw={r.raw_markdown}
      fileTitle={`Internal test run ${r.run_number}`}
      badges={
        <>
          <Badge tone={status.tone}>{status.label}</Badge>
          <Badge tone={proven === 8 ? 'ok' : 'danger'}>{proven} / 8 PROVEN</Badge>
        </>
      }
    >
      <p>
        {claimed} of 8 floor items claimed, {proven} with evidence.
        {r.commit_sha && r.commit_sha.trim() !== '' ? (
          <span className="font-mono text-fg-muted">
            {' '}
            {r.commit_sha.slice(0, 8)}
            {r.branch ? ` · ${r.branch}` : ''}
          </span>
        ) : (
          <span className="text-danger-text"> No commit sha — the gate reads this as hollow.</span>
        )}
      </p>
    </Card>
  );
}

export function QaLane({ rows }: { rows: readonly QaReportRow[] }) {
  return (
    <Lane
      title="QA reports"
      count={rows.length}
      empty={{
        title: 'No QA report imported',
        text: 'QA-REPORT.md is written by tr-qa at Stage 5, in the project repo. The stage-6 gate wants a PASS with zero open blockers.',
      }}
    >
      {rows.map((r, i) => (
        <CardSlot key={r.id} chip={`RUN ${r.run_number}`}>
          <QaCard row={r} previous={rows[i + 1] ?? null} />
        </CardSlot>
      ))}
    </Lane>
  );
}

function QaCard({ row: r, previous }: { row: QaReportRow; previous: QaReportRow | null }) {
  const delta = previous
    ? computeDelta({ runNumber: r.run_number, findings: r.findings }, { runNumber: previous.run_number, findings: previous.findings })
    : null;
  return (
    <Card
      chip={`RUN ${r.run_number}`}
      importedAt={r.imported_at}
      raw={r.raw_markdown}
      fileTitle={`QA report run ${r.run_number}`}
      badges={
        <>
          <Badge tone={VERDICT_TONE[r.verdict]}>{r.verdict}</Badge>
          <Badge tone={blockerTone(r.blockers_open)}>{counted(r.blockers_open, 'BLOCKER')}</Badge>
          {r.internal_test_grade && (
            <Badge tone={r.internal_test_grade === 'REAL' ? 'neutral' : 'danger'}>FLOOR {r.internal_test_grade}</Badge>
          )}
        </>
      }
    >
      {r.verdict_line && <p>{r.verdict_line}</p>}
      {delta === null ? (
        <p className="text-sm text-fg-muted">First run — no delta.</p>
      ) : (
        <div className="flex flex-col gap-1.5 text-sm">
          <p>{describeDelta(delta)}</p>
          {isQuietDelta(delta) && (
            <p className="text-fg-muted">
              Nothing opened or closed between these two runs — the same{' '}
              {counted(delta.unchanged.length, 'finding stands', 'findings stand')}.
            </p>
          )}
          <DeltaBadges delta={delta} variant="lane" />
        </div>
      )}
    </Card>
  );
}

export function unconfirmedPublic(row: ReleaseHandoffRow): number {
  return row.env_table.filter((e) => e.is_public === true && e.confirmed_non_sensitive !== true).length;
}

export interface HandoffLaneProps {
  rows: readonly ReleaseHandoffRow[];
  maySubmit: boolean;
  mayAccept: boolean;
  onMove: (row: ReleaseHandoffRow, to: 'submitted' | 'accepted') => void;
  /** The pack whose move is running. */
  movingId: string | null;
}

export function HandoffLane({ rows, maySubmit, mayAccept, onMove, movingId }: HandoffLaneProps) {
  return (
    <Lane
      title="Release handoffs"
      count={rows.length}
      empty={{
        title: 'No handoff pack imported',
        text: 'RELEASE-HANDOFF.md is what the developer owes the Release Manager at Stage 6 — env table, runbook, DNS, rollback.',
      }}
    >
      {rows.map((r) => (
        <CardSlot key={r.id} chip={`v${r.version}`}>
          <HandoffCard row={r} maySubmit={maySubmit} mayAccept={mayAccept} onMove={onMove} moving={movingId === r.id} />
        </CardSlot>
      ))}
    </Lane>
  );
}

function HandoffCard({ row: r, maySubmit, mayAccept, onMove, moving }: Omit<HandoffLaneProps, 'rows' | 'movingId'> & { row: ReleaseHandoffRow; moving: boolean }) {
  const status = HANDOFF_TONE[r.status];
  const unconfirmed = unconfirmedPublic(r);
  const move =
    r.status === 'imported'
      ? { to: 'submitted' as const, label: 'Submit to the Release Manager', allowed: maySubmit, why: 'The developer or the owner submits this pack.' }
      : r.status === 'submitted'
        ? { to: 'accepted' as const, label: 'Accept the pack', allowed: mayAccept, why: 'The Release Manager or the owner accepts this pack.' }
        : null;
  return (
    <Card
      chip={`v${r.version}`}
      importedAt={r.imported_at}
      raw={r.raw_markdown}
      fileTitle={`Release handoff v${r.version}`}
      badges={<Badge tone={status.tone}>{status.label}</Badge>}
    >
      <p className="text-fg-muted">{status.meaning}</p>
      <p>
        {counted(r.env_table.length, 'env row', 'env rows')}
        {unconfirmed > 0 && (
          <span className="text-danger-text">
            {' '}
            · {unconfirmed === 1 ? '1 client-bundle variable is' : `${formatCount(unconfirmed)} client-bundle variables are`} not confirmed
            non-sensitive
          </span>
        )}
      </p>
      {move && (
        <div className="flex flex-wrap items-center gap-2">
          <Button size="sm" variant="secondary" disabled={!move.allowed || moving} onClick={() => onMove(r, move.to)}>
            {move.label}
          </Button>
          {!move.allowed && <span className="text-sm text-fg-muted">{move.why}</span>}
        </div>
      )}
    </Card>
  );
}
