import { useEffect, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import { FieldRow } from '@/components/ui/field';
import { TextArea } from '@/components/ui/TextArea';
import { useToast } from '@/components/ui/Toast';
import { MONO_LABEL } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { cn } from '@/lib/cn';
import { advanceStage, dataKeys, invalidateStage, textLimit } from '@/lib/data';
import type { GateCheck, GateEvidence } from '@/lib/gates';
import { ROLE_LABELS } from '@/lib/roles';
import type { ProjectRow } from '@/lib/supabase';
import type { AttestationId } from './attestations';
import { GateChecklist } from './GateChecklist';
import { NOTE_PROBLEM_MESSAGES, stageLabel, validateBounceNote, type Move } from './model';
import { RefusalPanel } from './RefusalPanel';
import { readAdvanceFailure, type AdvanceFailure } from './refusal';

export interface MoveDialogProps {
  project: ProjectRow;
  /** Nothing renders without one. */
  move: Move | null;
  checks: readonly GateCheck[];
  evidence: GateEvidence | null;
  /** Whether this build runs on the demo store. */
  demo: boolean;
  onClose: () => void;
  /** Receives the refusal, so the project screen keeps showing it after the dialog closes. */
  onFailure: (failure: AdvanceFailure) => void;
  /** Called after a move went through. */
  onMoved?: () => void;
  /** A remedy naming an attestation closes the dialog and jumps to its control. */
  onAttestation?: (id: AttestationId) => void;
}

export const BOUNCE_NOTE_HINT =
  'What has to change before it comes back. docs/11 §2 logs this as a brief defect and the retro triages it.';
export const ADVANCE_NOTE_HINT = 'Optional. It is stored on the transition and shows in the history.';

/**
 * The confirmation of one move. The gate is asked whatever the checklist
 * says: the checklist is a courtesy from rows read a moment ago, the gate
 * reads them as they are now.
 */
export function MoveDialog(props: MoveDialogProps) {
  if (!props.move) return null;
  return <MoveDialogBody {...props} move={props.move} />;
}

function MoveDialogBody({ project, move, checks, evidence, demo, onClose, onFailure, onMoved, onAttestation }: MoveDialogProps & { move: Move }) {
  const { client } = useSession();
  const queryClient = useQueryClient();
  const { toast } = useToast();
  const [note, setNote] = useState('');
  const [touched, setTouched] = useState(false);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<AdvanceFailure | null>(null);
  const busyRef = useRef(false);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const bounce = move.bounce;
  const problem = bounce ? validateBounceNote(note) : null;
  const target = stageLabel(move.to);
  const title = bounce ? `Send back to ${move.to}` : `Advance to ${move.to}`;

  const close = () => {
    if (busyRef.current) return;
    onClose();
  };

  const confirm = async () => {
    if (busyRef.current) return;
    if (bounce && problem) {
      setTouched(true);
      return;
    }
    busyRef.current = true;
    setBusy(true);
    setFailure(null);
    const trimmed = note.trim();
    try {
      await advanceStage(client, project.id, move.to, trimmed === '' ? null : trimmed);
      await Promise.all([
        invalidateStage(queryClient, project.id),
        queryClient.invalidateQueries({ queryKey: dataKeys.evidence.byProject(project.id) }),
      ]);
      toast(
        bounce
          ? { tone: 'ok', title: `Bounced to ${target}`, description: 'The reason is on the transition, in the history.' }
          : { tone: 'ok', title: `Advanced to ${target}` },
      );
      busyRef.current = false;
      onMoved?.();
      onClose();
    } catch (error) {
      const read = readAdvanceFailure(error, {
        toStage: move.to,
        fromStage: project.stage,
        evidence,
        roleLabel: (role) => ROLE_LABELS[role],
      });
      busyRef.current = false;
      if (!mounted.current) return;
      setBusy(false);
      setFailure(read);
      onFailure(read);
    }
  };

  const jump = onAttestation
    ? (id: AttestationId) => {
        onClose();
        onAttestation(id);
      }
    : undefined;

  const showNote = bounce || failure === null;
  const footnote = failure
    ? 'Nothing moved. Fix what the refusal names, then ask again.'
    : bounce
      ? 'The gate is asked either way — a bounce still has to be one of the four the pipeline sanctions, made by a role that holds it.'
      : 'The gate is asked either way — this checklist is what the app predicts, and the database decides.';

  return (
    <Dialog
      open
      onClose={close}
      dismissible={!busy}
      title={title}
      description={
        bounce
          ? `${project.name} goes back to ${target}. The reason travels with it.`
          : `${project.name} moves to ${target} if the gate agrees.`
      }
      footer={
        <>
          <Button variant="ghost" onClick={close} disabled={busy}>
            {failure ? 'Close' : 'Cancel'}
          </Button>
          <Button
            variant={bounce ? 'secondary' : 'primary'}
            loading={busy}
            disabled={bounce && touched && problem !== null}
            onClick={() => void confirm()}
          >
            {failure ? 'Ask again' : title}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        {failure ? (
          <RefusalPanel failure={failure} projectId={project.id} demo={demo} onAttestation={jump} onFollow={close} />
        ) : (
          <div className="flex flex-col gap-2">
            <span className={cn(MONO_LABEL, 'text-fg-muted')}>
              {bounce ? 'What a bounce asks of the gate' : `The stage ${move.to} gate`}
            </span>
            <GateChecklist checks={bounce ? [] : checks} projectId={project.id} onAttestation={jump} onFollow={close} />
          </div>
        )}
        {showNote && (
          <FieldRow
            id="move-note"
            label={bounce ? 'Reason' : 'Note'}
            required={bounce}
            hint={bounce ? BOUNCE_NOTE_HINT : ADVANCE_NOTE_HINT}
            error={bounce && touched && problem ? NOTE_PROBLEM_MESSAGES[problem] : undefined}
          >
            <TextArea
              rows={3}
              autoGrow
              maxLength={textLimit('stage_transitions', 'note')}
              value={note}
              data-autofocus=""
              onChange={(e) => setNote(e.target.value)}
              onBlur={() => setTouched(true)}
            />
          </FieldRow>
        )}
        <p className="text-sm text-fg-muted">{footnote}</p>
      </div>
    </Dialog>
  );
}
