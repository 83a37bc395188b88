// The brief editor's frame: verdict badges, the read-only banner, the section
// rail and the header strip.
import type { ReactNode } from 'react';
import { Check } from 'lucide-react';
import { Badge, StatusDot, Tooltip } from '@/components/ui';
import { PageHeader, RecordEyebrow } from '@/components/layout';
import { cn } from '@/lib/cn';
import { displayStoredVersion, type SectionId, type Verdict } from '@/lib/brief';
import type { BriefRow, ProjectRow } from '@/lib/supabase';
import { BriefStatusBadge } from './BriefStatusBadge';
import { SaveIndicator } from './SaveIndicator';
import type { SaveState } from './autosave';
import type { SectionProgress } from './model';

export function VerdictBadge({ verdict, count, variant = 'soft' }: { verdict: Verdict; count: number; variant?: 'soft' | 'outline' }) {
  if (verdict === 'PASS') {
    return (
      <Badge tone="ok" variant={variant}>
        PASS
      </Badge>
    );
  }
  return (
    <Badge tone="danger" variant={variant}>
      FAIL — {count} {count === 1 ? 'item' : 'items'}
    </Badge>
  );
}

const AMEND_TAIL = ' Amend it to create the next version — the panel carries the button.';

export function ReadOnlyBanner({ status, authored }: { status: BriefRow['status']; authored: boolean }) {
  let title: string | null = null;
  let body: string;
  if (status === 'signed') {
    title = 'Signed — read only';
    body =
      'A signed brief is never edited in place: it is what the build was agreed against, and the version history is the audit trail when scope is disputed (docs/12 §13).' +
      AMEND_TAIL;
  } else if (status === 'amended') {
    title = 'Superseded — read only';
    body = 'This version was replaced by a later one. It stays exactly as it was signed.' + AMEND_TAIL;
  } else if (!authored) {
    body =
      'Briefs are authored by the Client Manager. You can read this draft; the fields are disabled for your role, and the database would refuse the write in any case.';
  } else {
    return null;
  }
  return (
    <div role="note" className="rounded-md border border-line bg-sunken px-4 py-3 text-sm">
      {title && <p className="font-medium text-fg">{title}</p>}
      <p className="text-fg-muted">{body}</p>
    </div>
  );
}

export function SectionRail({
  progress,
  current,
  onSelect,
}: {
  progress: readonly SectionProgress[];
  current: SectionId;
  onSelect: (section: SectionId) => void;
}) {
  const required = progress.reduce((sum, p) => sum + p.total, 0);
  const answered = progress.reduce((sum, p) => sum + p.filled, 0);
  const all = answered === required;
  return (
    <nav aria-label="Brief sections" className="flex flex-col gap-1">
      <ol className="flex flex-col gap-0.5">
        {progress.map((p) => (
          <li key={p.id}>
            <button
              type="button"
              aria-current={p.id === current ? 'step' : undefined}
              onClick={() => onSelect(p.id)}
              className={cn(
                'flex w-full items-center justify-between gap-2 rounded-md px-2 py-1.5 text-start text-sm',
                p.id === current ? 'bg-bg-active text-fg' : 'text-fg-muted hover:bg-bg-hover',
              )}
            >
              <span>
                §{p.number} {p.title}
              </span>
              {p.complete ? (
                <span className="text-ok-text">
                  <Check size={14} aria-hidden="true" />
                  <span className="sr-only">Section complete</span>
                </span>
              ) : (
                <span className="font-mono text-xs tabular-nums">
                  {p.filled}/{p.total}
                  <span className="sr-only"> required answers given in this section</span>
                </span>
              )}
            </button>
          </li>
        ))}
      </ol>
      <p className="mt-2 flex items-center gap-2 px-2 text-sm text-fg-muted">
        <StatusDot tone={all ? 'ok' : 'neutral'} label={all ? 'Every required answer given' : 'Still incomplete'} />
        <span data-testid="brief-answered">
          {answered}/{required} answered
        </span>
      </p>
    </nav>
  );
}

export interface BriefHeaderProps {
  brief: BriefRow;
  project: ProjectRow | null;
  readOnly: boolean;
  save: SaveState;
  onRetry: () => void;
  live: { verdict: Verdict; count: number };
  stored: { verdict: Verdict; count: number };
  interviewSlot?: ReactNode;
}

export function BriefHeader({ brief, project, readOnly, save, onRetry, live, stored, interviewSlot }: BriefHeaderProps) {
  const differs = live.verdict !== stored.verdict || live.count !== stored.count;
  return (
    <PageHeader
      eyebrow={
        <RecordEyebrow
          backTo="/briefs"
          backLabel="Briefs"
          clientName={project?.client_name ?? 'Unknown client'}
          clientId={project?.client_id ?? null}
          projectName={project?.name ?? null}
          projectId={project?.id ?? null}
        />
      }
      title={project?.name ?? 'Untitled project'}
      actions={
        <>
          {interviewSlot}
          {!readOnly && <SaveIndicator state={save} onRetry={onRetry} />}
        </>
      }
      facts={
        <>
          <span className="font-mono text-sm">{displayStoredVersion(brief.version)}</span>
          <BriefStatusBadge status={brief.status} />
          <Tooltip content="The verdict for what is on screen right now — recomputed on every keystroke.">
            <span tabIndex={0} data-testid="live-verdict">
              <VerdictBadge verdict={live.verdict} count={live.count} />
            </span>
          </Tooltip>
          {differs && (
            <Tooltip content="What the database holds. It catches up when the next save lands — the stage gate and the sign constraint read this one.">
              <span tabIndex={0} data-testid="stored-verdict">
                <VerdictBadge verdict={stored.verdict} count={stored.count} variant="outline" />
              </span>
            </Tooltip>
          )}
        </>
      }
    />
  );
}
