// Is this brief finished, what is left, and what happens next: the headline,
// the answer groups that click through to their rows, and the actions.
import type { ReactNode } from 'react';
import { Check } from 'lucide-react';
import { Button, StatusDot, Tooltip } from '@/components/ui';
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
  versions?: ReactNode;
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
          <Button variant="secondary" onClick={props.onExport}>
            Export pack
          </Button>
        )}
      </div>
    </div>
  );
}
