import { FileText, PenLine } from 'lucide-react';
import { Panel } from '@/components/layout/Panel';
import { EmptyState } from '@/components/ui/EmptyState';
import { VARIANT } from '@/components/ui/Button';
import { CONTROL_HEIGHT, CONTROL_PADDING, MONO_NUM, TRANSITION } from '@/components/ui/variants';
import { BriefStatusBadge } from '@/features/brief/editor/BriefStatusBadge';
import { displayStoredVersion } from '@/lib/brief';
import { cn } from '@/lib/cn';
import { houseDate } from '@/lib/format';
import type { BriefRow } from '@/lib/supabase';
import { hashHref } from './model';

export interface ProjectBriefTabProps {
  projectId: string;
  /** Every version, newest first. */
  briefs: readonly BriefRow[];
  pending: boolean;
  mayAuthor?: boolean;
}

/** A summary and a door: the builder has its own screen and its own autosave, so there is no second copy here. */
export function ProjectBriefTab({ projectId, briefs, pending, mayAuthor = true }: ProjectBriefTabProps) {
  const none = briefs.length === 0;
  const label = none ? 'Start the brief' : mayAuthor ? 'Open the builder' : 'Read the brief';
  const Icon = mayAuthor ? PenLine : FileText;
  const door = (
    <a
      href={hashHref(`/projects/${projectId}/brief`)}
      className={cn(
        'inline-flex items-center gap-2 rounded-pill border font-medium',
        CONTROL_HEIGHT.sm,
        CONTROL_PADDING.sm,
        VARIANT.secondary,
        TRANSITION,
      )}
    >
      <Icon size={14} aria-hidden="true" />
      {label}
    </a>
  );
  return (
    <Panel
      id="project-brief"
      title="Brief"
      meta={pending ? 'reading…' : `${briefs.length} ${briefs.length === 1 ? 'version' : 'versions'}`}
      actions={pending ? undefined : door}
    >
      {pending ? null : none ? (
        <EmptyState
          size="sm"
          icon={FileText}
          title="No brief yet"
          description="Stage 1 is the brief, and the stage-2 gate will not open without a signed one. The builder walks its eight sections and lints them before it lets anybody sign."
        />
      ) : (
        <ul className="flex flex-col divide-y divide-line">
          {briefs.map((b) => (
            <li key={b.id} className="flex items-center gap-3 py-2">
              <span className={cn(MONO_NUM, 'text-fg')}>{displayStoredVersion(b.version)}</span>
              <BriefStatusBadge status={b.status} />
              <span className="ms-auto text-sm text-fg-muted">
                {b.status === 'signed' && b.signed_at ? `Signed ${houseDate(b.signed_at)}` : `Updated ${houseDate(b.updated_at)}`}
              </span>
            </li>
          ))}
        </ul>
      )}
    </Panel>
  );
}
