// The recorded interviews of a brief, and each one's transcript read back as
// evidence. Model output is shown as plain text only.
import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Panel } from '@/components/layout';
import { Badge, Button, Drawer, type Tone } from '@/components/ui';
import { useSession } from '@/features/auth/session';
import { listInterviews, type BriefInterviewRow, type InterviewOutcome } from '@/lib/data';
import type { InterviewTurn } from '@/lib/interview/stream';
import { TurnList } from './TurnList';

export const OUTCOME_LABEL: Readonly<Record<InterviewOutcome, string>> = {
  draft_applied: 'Draft used',
  discarded: 'Discarded',
  aborted: 'Stopped',
  failed: 'Failed',
};

export const OUTCOME_TONE: Readonly<Record<InterviewOutcome, Tone>> = {
  draft_applied: 'ok',
  discarded: 'neutral',
  aborted: 'neutral',
  failed: 'danger',
};

export function interviewsKey(briefId: string) {
  return ['brief-interviews', briefId] as const;
}

/** A stored transcript read defensively: anything that is not a turn is dropped. */
export function readTurns(value: unknown): InterviewTurn[] {
  if (!Array.isArray(value)) return [];
  const turns: InterviewTurn[] = [];
  for (const entry of value) {
    if (typeof entry !== 'object' || entry === null || Array.isArray(entry)) continue;
    const { role, text, at } = entry as { role?: unknown; text?: unknown; at?: unknown };
    if ((role !== 'cm' && role !== 'claude') || typeof text !== 'string') continue;
    turns.push({ role, text, at: typeof at === 'string' ? at : '' });
  }
  return turns;
}

function OutcomeBadge({ outcome }: { outcome: InterviewOutcome }) {
  return (
    <Badge tone={OUTCOME_TONE[outcome] ?? 'neutral'} srPrefix="Interview outcome:">
      {OUTCOME_LABEL[outcome] ?? outcome}
    </Badge>
  );
}

function TranscriptDrawer({ interview, onClose }: { interview: BriefInterviewRow | null; onClose: () => void }) {
  const row = interview;
  const description = row
    ? `${row.started_at.slice(0, 10)} · ${OUTCOME_LABEL[row.outcome] ?? row.outcome}${row.claude_version ? ` · ${row.claude_version}` : ''}`
    : undefined;
  return (
    <Drawer open={row !== null} onClose={onClose} size="lg" title="Interview transcript" description={description}>
      <div className="flex flex-col gap-4">
        <p className="text-sm text-fg-muted">
          Read-only. This is what was said when the brief was drafted — it is evidence, and it is never edited.
        </p>
        {row && <TurnList turns={readTurns(row.transcript)} />}
      </div>
    </Drawer>
  );
}

export function InterviewsPanel({ briefId }: { briefId: string }) {
  const { client } = useSession();
  const query = useQuery({ queryKey: interviewsKey(briefId), queryFn: () => listInterviews(client, briefId) });
  const [reading, setReading] = useState<BriefInterviewRow | null>(null);
  const rows = query.data ?? [];
  if (rows.length === 0) return null;
  return (
    <Panel title="Interviews" meta={rows.length} aria-label="Interviews">
      <ul className="flex flex-col divide-y divide-line">
        {rows.map((row) => (
          <li key={row.id} className="flex items-center gap-3 py-2 first:pt-0 last:pb-0">
            <span className="font-mono text-sm">{row.finished_at.slice(0, 10)}</span>
            <OutcomeBadge outcome={row.outcome} />
            <span className="flex-1" />
            <Button size="sm" variant="ghost" onClick={() => setReading(row)} aria-label={`Read the interview of ${row.finished_at.slice(0, 10)}`}>
              Read
            </Button>
          </li>
        ))}
      </ul>
      <TranscriptDrawer interview={reading} onClose={() => setReading(null)} />
    </Panel>
  );
}
