import { useRef } from 'react';
import { ArrowRight } from 'lucide-react';
import { StatusDot } from '@/components/ui/StatusDot';
import { MONO_LABEL, TRANSITION } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import type { GateCheck } from '@/lib/gates';
import type { AttestationId } from './attestations';
import { hashHref } from './model';
import { remedyFor, type Remedy } from './refusal';

export const NO_CHECKS_TEXT =
  'A bounce carries no evidence requirement — it is the move you make when the evidence turned out to be wrong. It carries a mandatory reason instead.';

/** Unseen text that holds a line's room, drawn by CSS so it is no text of the page. */
const ROOM = 'before:content-[attr(data-room)]';

const REMEDY_LINK = cn('inline-flex items-center gap-1 text-sm text-accent-text underline-offset-2 hover:underline', TRANSITION);

/** A remedy's action: a link where a screen produces the thing, a button where a person records it here. */
export function RemedyAction({
  remedy,
  projectId,
  onAttestation,
  onFollow,
}: {
  remedy: Remedy;
  projectId: string;
  onAttestation?: (id: AttestationId) => void;
  /** Called as the link is followed: a dialog showing it closes, since the place it leads may be under it. */
  onFollow?: () => void;
}) {
  if (remedy.href) {
    return (
      <a href={hashHref(remedy.href(projectId))} className={REMEDY_LINK} onClick={onFollow}>
        {remedy.action}
        <ArrowRight size={12} aria-hidden="true" />
      </a>
    );
  }
  const target = remedy.attestation;
  return (
    <button
      type="button"
      className={REMEDY_LINK}
      onClick={() => {
        if (target) onAttestation?.(target);
      }}
    >
      {remedy.action}
      <ArrowRight size={12} aria-hidden="true" />
    </button>
  );
}

export interface GateChecklistProps {
  checks: readonly GateCheck[];
  projectId: string;
  onAttestation?: (id: AttestationId) => void;
  onFollow?: () => void;
}

/** Every condition of the gate, green or red; checks in, markup out. */
export function GateChecklist({ checks, projectId, onAttestation, onFollow }: GateChecklistProps) {
  // A condition met while the list is shown keeps the room of its code and
  // remedy, so the controls under the list stay where the pointer left them.
  const seenUnmet = useRef(new Set<string>());
  for (const check of checks) if (!check.ok) seenUnmet.current.add(check.code);
  if (checks.length === 0) return <p className="text-fg-muted">{NO_CHECKS_TEXT}</p>;
  return (
    <ul className="flex flex-col gap-2.5">
      {checks.map((check) => {
        const remedy = check.ok ? null : remedyFor(check.code);
        return (
          <li key={check.code} className="flex items-start gap-2.5">
            <StatusDot tone={check.ok ? 'ok' : 'danger'} label={check.ok ? 'met' : 'not met'} className="mt-1.5" />
            <div className="flex min-w-0 flex-col gap-0.5">
              <span className={check.ok ? 'text-fg-muted' : 'text-fg'}>{check.label}</span>
              {check.ok && seenUnmet.current.has(check.code) && (
                <span aria-hidden="true" className="invisible flex flex-col gap-0.5">
                  <span data-room={check.code} className={cn(MONO_LABEL, ROOM)} />
                  {remedyFor(check.code) && <span data-room={remedyFor(check.code)!.action} className={cn(REMEDY_LINK, ROOM)} />}
                </span>
              )}
              {!check.ok && (
                <>
                  <span className={cn(MONO_LABEL, 'text-danger-text')}>{check.code}</span>
                  {remedy && <RemedyAction remedy={remedy} projectId={projectId} onAttestation={onAttestation} onFollow={onFollow} />}
                </>
              )}
            </div>
          </li>
        );
      })}
    </ul>
  );
}
