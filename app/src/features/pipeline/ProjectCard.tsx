import { memo } from 'react';
import { AvatarStack } from '@/components/ui/Avatar';
import { MONO_LABEL, MONO_NUM, TRANSITION } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { moneyChip } from '@/lib/money/ledger';
import type { PaymentRow, ProjectRow } from '@/lib/supabase';
import { AgreementChipBadge } from './AgreementChipBadge';
import { cardAssignees, type AgreementChip } from './board';
import { EvidenceSummarySlot } from './EvidenceSummarySlot';
import { daysInStageTitle, hashHref, isStalled } from './model';

export interface ProjectCardProps {
  project: ProjectRow;
  /** Days in stage, or null while the transitions are still being read. */
  days: number | null;
  /** Profile id to display name. */
  people?: ReadonlyMap<string, string>;
  /** The project's ledger rows; absent means not loaded, not none. */
  payments?: readonly PaymentRow[];
  agreement: AgreementChip | null;
  clientId: string | null;
  /** The card's place in its lane (1-based) and the lane's size: a lane draws only part of its list. */
  position?: number;
  setSize?: number;
  /** Whether the card reads and shows its evidence summary; the board holds the reads back until its first frame is drawn. */
  readsEvidence?: boolean;
}

// The card's classes, merged once rather than on every card drawn.
const CARD = cn(
  'relative flex flex-col gap-2 rounded-lg border border-line bg-card p-3 shadow-sm',
  'hover:-translate-y-px hover:border-line-strong hover:shadow-md',
  'focus-within:outline-2 focus-within:outline-offset-2 focus-within:outline-(--focus-ring)',
  TRANSITION,
);
const CLIENT_LINK = cn(MONO_LABEL, 'relative z-10 truncate text-fg-muted hover:text-fg focus-visible:outline-none');
const CLIENT_TEXT = cn(MONO_LABEL, 'truncate text-fg-muted');
const MONEY_CHIP = cn(MONO_NUM, 'rounded-pill border border-line px-2 py-0.5 text-xs text-fg-muted');
const DAYS = { stalled: cn(MONO_NUM, 'text-xs text-warn-text'), moving: cn(MONO_NUM, 'text-xs text-fg-muted') };

/**
 * One project on the board. The project link's hit area is stretched over
 * the whole card; the client keeps a real link of its own above it, since a
 * link cannot contain another link. Memoised: a card is drawn again only
 * when its own inputs change, not whenever another project's answer lands.
 */
export const ProjectCard = memo(function ProjectCard({ project, days, people, payments, agreement, clientId, position, setSize, readsEvidence = true }: ProjectCardProps) {
  const money = moneyChip(payments);
  const assignees = cardAssignees(project, people);
  return (
    <li
      aria-posinset={position}
      aria-setsize={setSize}
      className={CARD}
    >
      {clientId ? (
        <a
          href={hashHref(`/clients/${clientId}`)}
          dir="auto"
          className={CLIENT_LINK}
        >
          {project.client_name}
        </a>
      ) : (
        <span dir="auto" className={CLIENT_TEXT}>
          {project.client_name}
        </span>
      )}
      <a
        href={hashHref(`/projects/${project.id}`)}
        // A name in a right-to-left script reads, and aligns, in its own direction.
        dir="auto"
        className="line-clamp-2 font-medium text-fg after:absolute after:inset-0 after:content-[''] focus-visible:outline-none"
      >
        {project.name}
      </a>
      {(money || agreement) && (
        <div className="flex flex-wrap items-center gap-1.5">
          {money && (
            <span title={money.title} className={MONEY_CHIP}>
              {money.text}
            </span>
          )}
          {agreement && <AgreementChipBadge chip={agreement} />}
        </div>
      )}
      <div className="flex items-center gap-2">
        {readsEvidence && <EvidenceSummarySlot projectId={project.id} compact />}
        <span className="flex-1" />
        {assignees.length > 0 && <AvatarStack people={assignees} size="xs" label="On this build" />}
        {days !== null && (
          <span
            title={daysInStageTitle(days)}
            className={isStalled(days) ? DAYS.stalled : DAYS.moving}
          >
            {days}d
          </span>
        )}
      </div>
    </li>
  );
});
