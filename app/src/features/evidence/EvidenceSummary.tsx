// A build's evidence in one line: the latest internal test, QA run and
// handoff pack as chips. Given rows it is presentational; given only a
// project id it reads the project's lanes itself.
import { Badge } from '@/components/ui/Badge';
import { StatusDot } from '@/components/ui/StatusDot';
import type { Tone } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import type { InternalTestRow, QaReportRow, ReleaseHandoffRow } from '@/lib/supabase';
import { counted, plural } from '@/lib/format';
import { blockerTone, HANDOFF_TONE, INTERNAL_TEST_TONE, VERDICT_TONE } from './tones';
import { useEvidenceLanes } from './useEvidence';

export interface EvidenceSummaryProps {
  projectId?: string;
  /** Accepted from the board's callers; the density is set by `size`. */
  compact?: boolean;
  internalTest?: InternalTestRow | null;
  qaReport?: QaReportRow | null;
  handoff?: ReleaseHandoffRow | null;
  size?: 'sm' | 'md';
  showAbsent?: boolean;
  className?: string;
}

interface Entry {
  readonly key: string;
  readonly tone: Tone;
  readonly label: string;
  readonly short: string;
}

function entries({ internalTest, qaReport, handoff, showAbsent = false }: EvidenceSummaryProps): Entry[] {
  const out: Entry[] = [];
  if (internalTest) {
    const t = INTERNAL_TEST_TONE[internalTest.status];
    out.push({ key: 'test', tone: t.tone, label: `Internal test run ${internalTest.run_number}: ${t.label}`, short: `TEST r${internalTest.run_number} ${t.label}` });
  } else if (showAbsent) out.push({ key: 'test', tone: 'neutral', label: 'No internal test imported', short: 'NO TEST' });
  if (qaReport) {
    const k = qaReport.blockers_open;
    const n = qaReport.run_number;
    out.push(
      k > 0
        ? { key: 'qa', tone: blockerTone(k), label: `QA run ${n}: ${qaReport.verdict}, ${k} open ${plural(k, 'blocker')}`, short: `QA r${n} · ${counted(k, 'blocker')}` }
        : { key: 'qa', tone: VERDICT_TONE[qaReport.verdict], label: `QA run ${n}: ${qaReport.verdict}`, short: `QA r${n} ${qaReport.verdict}` },
    );
  } else if (showAbsent) out.push({ key: 'qa', tone: 'neutral', label: 'No QA report imported', short: 'NO QA' });
  if (handoff) {
    const h = HANDOFF_TONE[handoff.status];
    out.push({ key: 'pack', tone: h.tone, label: `Release handoff v${handoff.version}: ${h.label}`, short: `PACK v${handoff.version} ${h.label}` });
  } else if (showAbsent) out.push({ key: 'pack', tone: 'neutral', label: 'No handoff pack imported', short: 'NO PACK' });
  return out;
}

/** The same entries as one sentence. */
export function describeEvidence(props: EvidenceSummaryProps): string {
  return entries(props)
    .map((e) => e.label)
    .join(' · ');
}

function Chips({ list, size, className }: { list: Entry[]; size: 'sm' | 'md'; className?: string }) {
  if (list.length === 0) return null;
  return (
    <span className={cn('inline-flex w-fit flex-wrap items-center gap-3 font-mono text-xs', className)} data-evidence-summary="">
      {list.map((e) =>
        size === 'md' ? (
          // The short text keeps its own case ("r1"), as the dots density shows it.
          <Badge key={e.key} tone={e.tone} size="sm" className="normal-case">
            <span aria-label={e.label}>{e.short}</span>
          </Badge>
        ) : (
          <span key={e.key} className="inline-flex items-center gap-1.5">
            <StatusDot tone={e.tone} label={e.label} />
            <span aria-hidden="true">{e.short}</span>
          </span>
        ),
      )}
    </span>
  );
}

function ConnectedSummary({ projectId, size = 'sm', showAbsent = true, className }: EvidenceSummaryProps & { projectId: string }) {
  const lanes = useEvidenceLanes(projectId);
  if (!lanes.data) return <span className={cn('text-xs text-fg-muted', className)}>reading evidence…</span>;
  const props = {
    internalTest: lanes.data.internalTests[0] ?? null,
    qaReport: lanes.data.qaReports[0] ?? null,
    handoff: lanes.data.releaseHandoffs[0] ?? null,
    showAbsent,
  };
  return <Chips list={entries(props)} size={size} className={className} />;
}

export function EvidenceSummary(props: EvidenceSummaryProps) {
  const presentational = props.internalTest !== undefined || props.qaReport !== undefined || props.handoff !== undefined;
  if (!presentational && props.projectId) return <ConnectedSummary {...props} projectId={props.projectId} />;
  return <Chips list={entries(props)} size={props.size ?? 'sm'} className={props.className} />;
}
