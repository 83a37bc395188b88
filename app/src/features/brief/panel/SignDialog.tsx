import { useEffect, useRef, useState } from 'react';
import { Button, Dialog, FieldRow, TextInput } from '@/components/ui';
import { houseDate } from '@/lib/format';
import { SIGN_STATEMENT, displayStoredVersion, type SignFailure } from '@/lib/brief';

export interface SignSubmission {
  readonly cmName: string;
  readonly initials: string;
}

export interface SignDialogProps {
  open: boolean;
  version: string;
  clientName: string;
  projectName: string;
  date: string;
  defaultName: string;
  unsaved: boolean;
  busy: boolean;
  failure: SignFailure | null;
  onCancel: () => void;
  onConfirm: (submission: SignSubmission) => void;
}

/** Not dismissible: there are two answers and the Client Manager picks one. The initials are typed every time. */
export function SignDialog(props: SignDialogProps) {
  const v = displayStoredVersion(props.version);
  const [name, setName] = useState(props.defaultName);
  const [initials, setInitials] = useState('');
  const initialsRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!props.open) return;
    setName(props.defaultName);
    setInitials('');
    const timer = setTimeout(() => initialsRef.current?.focus(), 0);
    return () => clearTimeout(timer);
  }, [props.open, props.defaultName]);
  const ready = name.trim() !== '' && initials.trim() !== '';
  return (
    <Dialog
      open={props.open}
      onClose={props.onCancel}
      dismissible={false}
      size="md"
      title={`Sign the brief — ${v}`}
      description={`${props.clientName} · ${props.projectName}`}
      footer={
        <>
          <Button variant="secondary" disabled={props.busy} onClick={props.onCancel}>
            Cancel
          </Button>
          <Button
            variant="primary"
            disabled={!ready}
            loading={props.busy}
            onClick={() => props.onConfirm({ cmName: name.trim(), initials: initials.trim() })}
          >
            Sign {v}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        <figure className="flex flex-col gap-1">
          <blockquote className="text-base text-fg">{SIGN_STATEMENT}</blockquote>
          <figcaption className="text-xs text-fg-muted">docs/12 §11 — stored with this version, verbatim</figcaption>
        </figure>
        <p className="text-sm text-fg-muted">
          Signing freezes {v}: it becomes read-only, the stage-2 gate opens against it, and the export pack is rendered from it. A later change is an
          amendment, which creates the next version and leaves this one exactly as it reads now.
        </p>
        <FieldRow id="sign-cm-name" label="Client Manager" required hint="The name that appears in the sign-off block and in BRIEF.md.">
          <TextInput id="sign-cm-name" value={name} onChange={(e) => setName(e.target.value)} />
        </FieldRow>
        <FieldRow id="sign-initials" label="Initials" required hint="Typed by you.">
          <TextInput
            id="sign-initials"
            ref={initialsRef}
            maxLength={6}
            value={initials}
            onChange={(e) => setInitials(e.target.value.toUpperCase())}
          />
        </FieldRow>
        <FieldRow id="sign-date" label="Date" hint="Today. Not editable.">
          <p id="sign-date" className="font-mono text-sm text-fg">
            {houseDate(props.date)}
          </p>
        </FieldRow>
        {props.unsaved && (
          <p className="text-sm text-warn-text">
            Your last edit has not been saved yet, so the stored copy still reads FAIL. Signing now will be refused until it lands — it usually takes
            under a second.
          </p>
        )}
        {props.failure && (
          <div role="alert" className="rounded-md border border-danger-text/30 bg-danger-surface px-3 py-2 text-sm">
            <p className="font-mono text-xs text-danger-text">{props.failure.code ?? 'Not signed'}</p>
            <p className="text-fg">{props.failure.message}</p>
            {props.failure.hint && <p className="text-fg-muted">{props.failure.hint}</p>}
          </div>
        )}
      </div>
    </Dialog>
  );
}
