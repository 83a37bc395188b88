import { ArrowRight, CornerDownLeft, History } from 'lucide-react';
import { Badge } from '@/components/ui/Badge';
import { EmptyState } from '@/components/ui/EmptyState';
import { MONO_NUM } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { houseDateTime } from '@/lib/format';
import { STAGE_NAMES, isBounce, isPipelineStage } from '@/lib/gates';
import { ROLE_LABELS } from '@/lib/roles';
import type { StageTransitionRow } from '@/lib/supabase';
import { evidenceChips } from './model';

export interface TransitionListProps {
  transitions: readonly StageTransitionRow[];
  actorName: (actorId: string | null) => string;
}

/** "Created" for the creation receipt's 0, "5 · QA review", or "stage 9" outside the pipeline. */
export function transitionStageLabel(stage: number): string {
  if (stage === 0) return 'Created';
  return isPipelineStage(stage) ? `${stage} · ${STAGE_NAMES[stage]}` : `stage ${stage}`;
}

/**
 * The audit trail: each row is one receipt with the evidence the gate read
 * when it decided. A bounce reads as a decision someone made, never as an error.
 */
export function TransitionList({ transitions, actorName }: TransitionListProps) {
  if (transitions.length === 0) {
    return (
      <EmptyState
        size="sm"
        icon={History}
        title="No transitions yet"
        description="Every stage move writes a receipt here — actor, time, note and the evidence the gate read. This project has not moved."
      />
    );
  }
  return (
    <ol className="flex flex-col gap-2">
      {transitions.map((t) => {
        const bounce = isBounce(t.from_stage, t.to_stage);
        const chips = evidenceChips(t.evidence);
        const Arrow = bounce ? CornerDownLeft : ArrowRight;
        return (
          <li
            key={t.id}
            data-bounce={bounce || undefined}
            className={cn(
              'flex flex-col gap-1.5 rounded-lg border border-line bg-card p-3',
              bounce && 'border-s-2 border-s-warn-text',
            )}
          >
            <div className="flex flex-wrap items-center gap-2">
              <span className={cn('font-medium', bounce && 'text-warn-text')}>{transitionStageLabel(t.from_stage)}</span>
              <Arrow size={14} aria-label={bounce ? 'back to' : 'to'} className={bounce ? 'text-warn-text' : 'text-fg-muted'} />
              <span className={cn('font-medium', bounce && 'text-warn-text')}>{transitionStageLabel(t.to_stage)}</span>
              {bounce && <Badge tone="warn">bounce</Badge>}
              <span className={cn(MONO_NUM, 'ms-auto text-sm text-fg-muted')}>{houseDateTime(t.created_at)}</span>
            </div>
            <div className="text-sm text-fg-muted">
              {actorName(t.actor_id)} · {ROLE_LABELS[t.actor_role] ?? t.actor_role}
            </div>
            {t.note != null && t.note.trim() !== '' && (
              <p className={cn('selectable whitespace-pre-wrap', bounce ? 'text-fg' : 'text-fg-muted')}>{t.note}</p>
            )}
            {chips.length > 0 && (
              <div className="flex flex-wrap gap-1.5">
                {chips.map((chip) => (
                  <Badge key={chip.key} variant="outline" className="normal-case">
                    <span className="text-fg-muted uppercase">{chip.label}</span>
                    {chip.value !== '' && <span className={cn(MONO_NUM, 'normal-case')}>{chip.value}</span>}
                  </Badge>
                ))}
              </div>
            )}
          </li>
        );
      })}
    </ol>
  );
}

/** The name a history row gives its actor. */
export function actorNameFrom(people: ReadonlyMap<string, string> | undefined) {
  return (actorId: string | null): string => {
    if (actorId == null) return 'Unknown actor';
    return people?.get(actorId) ?? 'A former member';
  };
}
