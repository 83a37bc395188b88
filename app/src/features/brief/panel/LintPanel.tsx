// Is this brief finished, what is left, and what happens next: the headline,
// the answer groups that click through to their rows, and the actions.
import type { ReactNode } from 'react';
import { Check } from 'lucide-react';
import { Button, DisabledReason, StatusDot, Tooltip } from '@/components/ui';
import { cn } from '@/lib/cn';
import {
  focusFinding,
  groupFindings,
  lintHeadline,
  type AmendGate,
  type ExportGate,
  type FindingTarget,
  type GotoSection,
  type LintResult,
  type SignGate,
  type Verdict,
} from '@/lib/brief';
import type { BriefStatus } from '@/lib/supabase';

/** Whether the pack can be built now: it needs the project row and the brief's asset rows, each read on its own. */
export type ExportReadiness = 'ready' | 'reading' | 'reading-project' | 'failed' | 'failed-project' | 'unbuildable';

export const EXPORT_READING_REASON = 'Reading this brief’s attached files — the pack is built from them.';
export const EXPORT_READING_PROJECT_REASON = 'Reading this brief’s project — the pack is built from it.';
export const EXPORT_FAILED_TEXT = 'This brief’s attached files could not be read, so the pack cannot be built yet.';
export const EXPORT_PROJECT_FAILED_TEXT = 'This brief’s project could not be read, so the pack cannot be built yet.';
export const EXPORT_UNBUILDABLE_REASON = 'This version’s stored payload could not be turned into a pack.';

const EXPORT_WAIT_TEXT: Readonly<Record<Exclude<ExportReadiness, 'ready'>, string>> = {
  reading: EXPORT_READING_REASON,
  'reading-project': EXPORT_READING_PROJECT_REASON,
  failed: EXPORT_FAILED_TEXT,
  'failed-project': EXPORT_PROJECT_FAILED_TEXT,
  unbuildable: EXPORT_UNBUILDABLE_REASON,
};

/** Where the pack stands, from its two reads: a failure first (it needs a Retry), then a wait. */
export function exportReadiness(reads: {
  project: 'pending' | 'error' | 'success';
  assets: 'pending' | 'error' | 'success';
  buildable: boolean;
}): ExportReadiness {
  if (reads.project === 'error') return 'failed-project';
  if (reads.assets === 'error') return 'failed';
  if (reads.assets === 'pending') return 'reading';
  if (reads.project === 'pending') return 'reading-project';
  return reads.buildable ? 'ready' : 'unbuildable';
}

export interface LintPanelProps {
  live: LintResult;
  layout: 'column' | 'band';
  status: BriefStatus;
  stored: { verdict: Verdict; findings: number };
  sign: SignGate;
  amend: AmendGate;
  exportPack: ExportGate;
  onSelectFinding: (target: FindingTarget) => void;
  onSign: () => void;
  onAmend: () => void;
  onExport: () => void;
  /** Absent means ready: the caller holds everything the pack needs. */
  exportReadiness?: ExportReadiness;
  onRetryExport?: () => void;
  versions?: ReactNode;
}

function ExportAction({ readiness, onExport, onRetry }: { readiness: ExportReadiness; onExport: () => void; onRetry?: () => void }) {
  if (readiness === 'ready') {
    return (
      <Button variant="secondary" onClick={onExport}>
        Export pack
      </Button>
    );
  }
  if (readiness === 'failed' || readiness === 'failed-project') {
    return (
      <span className="flex flex-wrap items-center gap-2">
        <span role="alert" className="text-sm text-danger-text">
          {EXPORT_WAIT_TEXT[readiness]}
        </span>
        {onRetry && (
          <Button variant="secondary" size="sm" onClick={onRetry}>
            Retry
          </Button>
        )}
      </span>
    );
  }
  const reason = EXPORT_WAIT_TEXT[readiness];
  // A disabled button takes no pointer events: the reason sits on a focusable wrapper.
  return (
    <DisabledReason reason={reason}>
      <Button variant="secondary" disabled loading={readiness !== 'unbuildable'}>
        Export pack
      </Button>
    </DisabledReason>
  );
}

export function selectFinding(goto: GotoSection) {
  return (target: FindingTarget) => void focusFinding(target, goto);
}

export function LintPanel(props: LintPanelProps) {
  const { live, stored, status } = props;
  const headline = lintHeadline(live);
  const groups = groupFindings(live);
  const differs = stored.verdict !== live.verdict || stored.findings !== live.findings.length;
  return (
    <div className="flex flex-col gap-4 rounded-lg border border-line bg-card p-4" data-layout={props.layout}>
      <div className="flex items-start gap-2">
        {headline.stance === 'pass' ? (
          <Check size={16} className="mt-0.5 text-ok-text" aria-hidden="true" />
        ) : (
          <StatusDot tone={headline.stance === 'ready-to-sign' ? 'warn' : 'danger'} label="" className="mt-2" />
        )}
        <div>
          <p className="font-medium text-fg">{headline.title}</p>
          <p className="text-sm text-fg-muted">{headline.body}</p>
        </div>
      </div>
      {differs && (
        <p className="text-sm text-warn-text">
          The saved copy still reads {stored.verdict}
          {stored.findings > 0 ? ` — ${stored.findings} ${stored.findings === 1 ? 'item' : 'items'}` : ''}. That is the verdict the stage gate and the
          sign constraint read; it catches up when the next save lands.
        </p>
      )}
      {props.versions}
      {groups.answers.length > 0 && (
        <div className={cn('flex flex-col gap-3 overflow-y-auto', props.layout === 'column' ? 'max-h-[52vh]' : 'max-h-64')}>
          {groups.answers.map((group) => (
            <div key={group.ruleId} className="flex flex-col gap-1">
              <Tooltip content={group.specRef}>
                <p tabIndex={0} className="text-sm font-medium text-fg">
                  {group.ruleId} · {group.title}
                </p>
              </Tooltip>
              <ul className="flex flex-col gap-1">
                {group.items.map((item, index) => (
                  <li key={index}>
                    <button
                      type="button"
                      onClick={() => props.onSelectFinding(item.target)}
                      className="w-full rounded-md px-2 py-1 text-start text-sm hover:bg-bg-hover"
                    >
                      <span className="font-mono text-xs text-fg-muted">§{item.target.section}</span> <span className="text-fg">{item.target.label}</span>
                      <span className="block text-fg-muted">{item.detail}</span>
                    </button>
                  </li>
                ))}
              </ul>
            </div>
          ))}
        </div>
      )}
      {groups.answers.length === 0 && groups.signOff && (
        <p className="text-sm text-fg-muted">
          <span className="font-medium text-fg">R8</span> Nothing to go and ask about: your name, your initials and today’s date are written into the
          payload and into BRIEF.md §12 the moment you sign.
        </p>
      )}
      <div className="flex flex-wrap items-center gap-2">
        {status === 'draft' ? (
          <Tooltip content={props.sign.reason ?? 'Sign this version.'} disabled={props.sign.ok}>
            <span tabIndex={props.sign.ok ? -1 : 0} className="inline-flex">
              <Button variant="primary" disabled={!props.sign.ok} onClick={props.onSign}>
                Sign &amp; export
              </Button>
            </span>
          </Tooltip>
        ) : props.amend.ok ? (
          <Button variant="primary" onClick={props.onAmend}>
            Amend
          </Button>
        ) : (
          <p className="text-sm text-fg-muted">{props.amend.reason}</p>
        )}
        {props.exportPack.ok && (
          <ExportAction readiness={props.exportReadiness ?? 'ready'} onExport={props.onExport} onRetry={props.onRetryExport} />
        )}
      </div>
    </div>
  );
}
