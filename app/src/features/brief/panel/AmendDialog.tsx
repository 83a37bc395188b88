import { useEffect, useMemo, useRef, useState } from 'react';
import { Minus, Plus } from 'lucide-react';
import { Button, Dialog, FieldRow, IconButton, SegmentedControl, Select, TextArea, TextInput } from '@/components/ui';
import {
  BUMP_EXPLAINER,
  amendProposal,
  amendReady,
  displayStoredVersion,
  displayVersion,
  emptyChange,
  fieldChoices,
  safeNextVersion,
  toChanges,
  type AmendmentBump,
  type AmendmentChange,
  type ChangeDraft,
} from '@/lib/brief';
import { NO_VALUE } from '@/lib/format';

export interface AmendSubmission {
  readonly changes: AmendmentChange[];
  readonly reason: string;
  readonly impact: string;
  readonly initials: string;
  readonly kind: AmendmentBump;
}

export interface AmendDialogProps {
  open: boolean;
  fromVersion: string;
  clientName: string;
  busy: boolean;
  failure: { message: string; hint: string | null } | null;
  onCancel: () => void;
  onConfirm: (submission: AmendSubmission) => void;
}

const CHOICES = fieldChoices();

/** What changed, field by field, in the Client Manager's words; not a diff to accept. */
export function AmendDialog(props: AmendDialogProps) {
  const counter = useRef(0);
  const nextKey = () => `change-${(counter.current += 1)}`;
  const [rows, setRows] = useState<ChangeDraft[]>(() => [emptyChange(nextKey())]);
  const [reason, setReason] = useState('');
  const [impact, setImpact] = useState('');
  const [initials, setInitials] = useState('');
  const [picked, setPicked] = useState<AmendmentBump | null>(null);
  useEffect(() => {
    if (!props.open) return;
    setRows([emptyChange(nextKey())]);
    setReason('');
    setImpact('');
    setInitials('');
    setPicked(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.open]);

  const proposal = useMemo(() => amendProposal(props.fromVersion, rows), [props.fromVersion, rows]);
  // The bump follows the proposal until the Client Manager picks one.
  const bump = picked ?? proposal.bump;
  const from = displayStoredVersion(props.fromVersion);
  // A stored version that does not parse, or one at its largest, has no next
  // version: the dialog says why instead of offering a write that must fail.
  const step = safeNextVersion(props.fromVersion, bump);
  const to = step.ok ? displayVersion(step.version) : null;
  const ready = amendReady({ changes: rows, reason, impact, initials });
  const setRow = (key: string, patch: Partial<ChangeDraft>) => setRows((old) => old.map((row) => (row.key === key ? { ...row, ...patch } : row)));
  const shape = proposal.shapeFields;

  return (
    <Dialog
      open={props.open}
      onClose={props.onCancel}
      size="lg"
      title={`Amend ${from}`}
      description={
        to
          ? `${props.clientName} — this creates ${to} as a new draft. ${from} stays exactly as it was signed.`
          : `${props.clientName} — ${from} stays exactly as it was signed.`
      }
      footer={
        <>
          <Button variant="secondary" disabled={props.busy} onClick={props.onCancel}>
            Cancel
          </Button>
          <Button
            variant="primary"
            disabled={!ready || to === null}
            loading={props.busy}
            onClick={() =>
              props.onConfirm({ changes: toChanges(rows), reason: reason.trim(), impact: impact.trim(), initials: initials.trim(), kind: bump })
            }
          >
            {to ? `Create ${to}` : 'Create'}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-5">
        <div className="flex flex-col gap-3">
          <p className="font-medium text-fg">What changed</p>
          {rows.map((row, index) => (
            <div key={row.key} className="grid items-end gap-2 sm:grid-cols-[minmax(0,2fr)_minmax(0,1fr)_minmax(0,1fr)_auto]">
              <FieldRow id={`${row.key}-field`} label="Field" required>
                <Select id={`${row.key}-field`} placeholder="Choose the answer that changed" value={row.fieldId} onChange={(e) => setRow(row.key, { fieldId: e.target.value })}>
                  {CHOICES.map((group) => (
                    <optgroup key={group.section} label={group.title}>
                      {group.options.map((option) => (
                        <option key={option.value} value={option.value}>
                          {option.label}
                        </option>
                      ))}
                    </optgroup>
                  ))}
                </Select>
              </FieldRow>
              <FieldRow id={`${row.key}-from`} label="Was">
                <TextInput id={`${row.key}-from`} placeholder="or blank" value={row.from} onChange={(e) => setRow(row.key, { from: e.target.value })} />
              </FieldRow>
              <FieldRow id={`${row.key}-to`} label="Is now" required>
                <TextInput id={`${row.key}-to`} value={row.to} onChange={(e) => setRow(row.key, { to: e.target.value })} />
              </FieldRow>
              <IconButton
                icon={Minus}
                label="Remove this change"
                disabled={rows.length <= 1}
                onClick={() => setRows((old) => old.filter((_, i) => i !== index))}
              />
            </div>
          ))}
          <div>
            <Button size="sm" variant="ghost" iconStart={Plus} onClick={() => setRows((old) => [...old, emptyChange(nextKey())])}>
              Add a change
            </Button>
          </div>
        </div>
        <FieldRow id="amend-reason" label="Why" required hint="What the client said, in your words. This is read out loud when scope is disputed.">
          <TextArea id="amend-reason" rows={2} value={reason} onChange={(e) => setReason(e.target.value)} />
        </FieldRow>
        <FieldRow id="amend-impact" label="Impact" required hint="Deadline, tier, price. docs/12 §13: “none” is typed, never left blank.">
          <TextArea id="amend-impact" rows={2} value={impact} onChange={(e) => setImpact(e.target.value)} />
        </FieldRow>
        <div className="flex flex-col gap-2">
          <p className="font-medium text-fg">Version</p>
          <div className="flex flex-wrap items-center gap-3">
            <span className="font-mono text-sm">
              {from} → {to ?? NO_VALUE}
            </span>
            <SegmentedControl
              name="amend-bump"
              value={bump}
              onValueChange={(value) => setPicked(value as AmendmentBump)}
              options={[
                { value: 'minor', label: 'Minor' },
                { value: 'major', label: 'Major' },
              ]}
            />
          </div>
          <p className="text-sm text-fg-muted">{BUMP_EXPLAINER[bump]}</p>
          {!step.ok && <p className="text-sm text-danger-text">{step.message}</p>}
          {proposal.bump === 'major' && shape.length > 0 && (
            <p className="text-sm text-warn-text">
              Major proposed: {shape.join(', ')} {shape.length === 1 ? 'is a shape field' : 'are shape fields'} in the spec.
            </p>
          )}
        </div>
        <FieldRow id="amend-initials" label="Your initials" required>
          <TextInput id="amend-initials" maxLength={6} value={initials} onChange={(e) => setInitials(e.target.value.toUpperCase())} />
        </FieldRow>
        {props.failure && (
          <div role="alert" className="rounded-md border border-danger-text/30 bg-danger-surface px-3 py-2 text-sm">
            <p className="text-fg">{props.failure.message}</p>
            {props.failure.hint && <p className="text-fg-muted">{props.failure.hint}</p>}
          </div>
        )}
      </div>
    </Dialog>
  );
}
