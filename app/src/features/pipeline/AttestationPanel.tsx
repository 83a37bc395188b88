import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import { FieldRow } from '@/components/ui/field';
import { StatusDot } from '@/components/ui/StatusDot';
import { TextArea } from '@/components/ui/TextArea';
import { TextInput } from '@/components/ui/TextInput';
import { useToast } from '@/components/ui/Toast';
import { Tooltip } from '@/components/ui/Tooltip';
import { MONO_LABEL } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { cn } from '@/lib/cn';
import {
  dataKeys,
  invalidateProject,
  PLAN_LINK_NOT_WEB,
  planLinkProblem,
  recordLaunch,
  recordPermissionAsks,
  recordPlanApproval,
  recordV1Verified,
  textLimit,
} from '@/lib/data';
import { houseDate } from '@/lib/format';
import { ROLE_LABELS } from '@/lib/roles';
import type { AppRoleName, ProjectRow } from '@/lib/supabase';
import {
  attestationRoles,
  attestationsFor,
  mayRecord,
  type AttestationDef,
  type AttestationId,
} from './attestations';
import { joinRoleLabels, stageLabel } from './model';

export function attestationHoldersSentence(def: AttestationDef): string {
  return `${joinRoleLabels(attestationRoles(def).map((r) => ROLE_LABELS[r]))} records this.`;
}

/** The notice after a recording. The label of the launch already ends in "recorded", and the notice never says it twice. */
export function attestationNotice(def: AttestationDef): string {
  return /\brecorded$/.test(def.label) ? def.label : `${def.label} recorded`;
}

export interface AttestationPanelProps {
  project: ProjectRow;
  highlight?: AttestationId | null;
}

/** The four facts without a file, recorded ones kept as dated receipts. */
export function AttestationPanel({ project, highlight }: AttestationPanelProps) {
  const { session } = useSession();
  const role = session?.profile.role ?? null;
  const [recording, setRecording] = useState<AttestationDef | null>(null);
  return (
    <>
      <ul className="flex flex-col divide-y divide-line">
        {attestationsFor(project).map(({ def, recordedAt }) => (
          <AttestationRow
            key={def.id}
            def={def}
            project={project}
            recordedAt={recordedAt}
            role={role}
            highlighted={highlight === def.id}
            onRecord={() => setRecording(def)}
          />
        ))}
      </ul>
      {recording && <AttestationDialog def={recording} project={project} onClose={() => setRecording(null)} />}
    </>
  );
}

interface AttestationRowProps {
  def: AttestationDef;
  project: ProjectRow;
  recordedAt: string | null;
  role: AppRoleName | null;
  highlighted: boolean;
  onRecord: () => void;
}

function AttestationRow({ def, project, recordedAt, role, highlighted, onRecord }: AttestationRowProps) {
  const allowed = mayRecord(def, role);
  const button = (
    <Button size="sm" variant="secondary" disabled={!allowed} onClick={onRecord}>
      Record
    </Button>
  );
  return (
    <li
      id={`attestation-${def.id}`}
      data-highlighted={highlighted || undefined}
      className={cn('flex flex-col gap-1 rounded-md px-2 py-2.5', highlighted && 'bg-bg-hover')}
    >
      {/* As tall as the Record button, with it or without it. */}
      <div className="flex min-h-8 items-center gap-2">
        <StatusDot tone={recordedAt ? 'ok' : 'neutral'} label={recordedAt ? 'recorded' : 'not recorded'} />
        <span className={cn(MONO_LABEL, 'text-fg')}>{def.label}</span>
        <span className="flex-1" />
        {!recordedAt &&
          (allowed ? (
            button
          ) : (
            <Tooltip content={attestationHoldersSentence(def)}>
              <span tabIndex={0} className="inline-flex">
                {button}
              </span>
            </Tooltip>
          ))}
      </div>
      <span className="text-sm text-fg-muted">opens {stageLabel(def.opens)}</span>
      <p className="text-sm text-fg">{def.claim}</p>
      {!recordedAt && (
        // The receipt's room, kept unseen while there is none, so that
        // recording this row moves nothing under the pointer below it; drawn
        // by CSS, it is no text of the page.
        <div aria-hidden="true" className="invisible flex flex-col gap-0.5 text-sm">
          <span data-room="recorded" className="before:content-[attr(data-room)]" />
          {def.id === 'plan' && <span data-room="link" className="before:content-[attr(data-room)]" />}
        </div>
      )}
      {recordedAt && (
        <div className="flex flex-col gap-0.5 text-sm text-fg-muted">
          <span>recorded {houseDate(recordedAt)}</span>
          {def.id === 'plan' && project.plan_url && (
            <span title={project.plan_url} className="truncate">
              {project.plan_url}
            </span>
          )}
          {def.id === 'v1' && project.v1_verified_note && <span>“{project.v1_verified_note}”</span>}
        </div>
      )}
    </li>
  );
}

function failureText(error: unknown): string {
  if (error instanceof Error) return error.message.trim() !== '' ? error.message : 'That could not be recorded.';
  if (typeof error === 'object' && error !== null && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return 'That could not be recorded.';
}

function AttestationDialog({ def, project, onClose }: { def: AttestationDef; project: ProjectRow; onClose: () => void }) {
  const { client, session } = useSession();
  const queryClient = useQueryClient();
  const { toast } = useToast();
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [linkTouched, setLinkTouched] = useState(false);
  const needsText = def.input !== 'confirm';
  const ready = !needsText || text.trim() !== '';
  // Refused here, before the write, so a script address or a stray sentence never reaches the gate's column.
  const linkProblem = def.input === 'plan-url' ? planLinkProblem(text) : null;

  const record = async () => {
    if (!ready || busy) return;
    if (linkProblem !== null) {
      setLinkTouched(true);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      // The recorder and the instant are the session's and the data layer's clock, never an input.
      if (def.id === 'plan') await recordPlanApproval(client, project.id, { planUrl: text.trim() });
      else if (def.id === 'permission-asks') await recordPermissionAsks(client, project.id);
      else if (def.id === 'v1') await recordV1Verified(client, project.id, { note: text.trim() });
      else await recordLaunch(client, project.id);
      await Promise.all([
        invalidateProject(queryClient, project.id),
        queryClient.invalidateQueries({ queryKey: dataKeys.evidence.byProject(project.id) }),
      ]);
      toast({ tone: 'ok', title: attestationNotice(def) });
      onClose();
    } catch (failure) {
      setBusy(false);
      setError(failureText(failure));
    }
  };

  const who = session ? `${session.profile.display_name} (${ROLE_LABELS[session.profile.role]})` : '';
  return (
    <Dialog
      open
      size="sm"
      title={def.label}
      description={def.claim}
      dismissible={!busy}
      onClose={() => {
        if (!busy) onClose();
      }}
      footer={
        <>
          <Button variant="ghost" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" loading={busy} disabled={!ready} onClick={() => void record()}>
            Record it
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        {def.input === 'plan-url' && (
          // Enter in the one field asks what Record it asks.
          <form
            onSubmit={(e) => {
              e.preventDefault();
              void record();
            }}
          >
            <FieldRow
              id="attestation-plan-link"
              label="Plan link"
              required
              hint="Where the approved plan lives — the gate reads this column and refuses a blank one."
              error={linkTouched && linkProblem !== null ? linkProblem : undefined}
              errorRoom={PLAN_LINK_NOT_WEB}
            >
              <TextInput
                mono
                data-autofocus=""
                inputMode="url"
                maxLength={textLimit('projects', 'plan_url')}
                value={text}
                onChange={(e) => setText(e.target.value)}
                onBlur={() => setLinkTouched(true)}
              />
            </FieldRow>
          </form>
        )}
        {def.input === 'note' && (
          <FieldRow
            id="attestation-note"
            label="What was verified"
            required
            hint="Machine-verifiable facts only — build green, routes exist, tests pass. Never “looks good”."
          >
            <TextArea
              rows={3}
              autoGrow
              data-autofocus=""
              maxLength={textLimit('projects', 'v1_verified_note')}
              value={text}
              onChange={(e) => setText(e.target.value)}
            />
          </FieldRow>
        )}
        {def.input === 'confirm' && (
          <p>
            This records a fact against {project.name}, with your name and the time. It is not reversible from this app — a
            mistake is corrected by a later transition, in the open.
          </p>
        )}
        <p className="text-sm text-fg-muted">Recording it as {who}.</p>
        {error !== null && (
          <div role="alert" className="rounded-lg border border-danger-text/30 bg-danger-surface px-3 py-2 text-danger-text">
            {error}
          </div>
        )}
      </div>
    </Dialog>
  );
}
