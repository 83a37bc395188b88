// Four hand-entered fields for a file the parser could not read, or whose
// parse a person overrides. The file itself is archived verbatim either way.
import { FieldRow } from '@/components/ui/field';
import { Select } from '@/components/ui/Select';
import { TextArea } from '@/components/ui/TextArea';
import { TextInput } from '@/components/ui/TextInput';
import { EVIDENCE_KINDS, EVIDENCE_LABELS, type EvidenceKind } from '@/lib/evidence';

export interface ManualFields {
  readonly kind: EvidenceKind;
  readonly status: string;
  /** Digits only; blank means not stated. */
  readonly count: string;
  readonly note: string;
}

export const EMPTY_MANUAL: ManualFields = { kind: 'qa_report', status: '', count: '', note: '' };

// A closed vocabulary per kind: a free-text verdict would defeat the gate.
export const MANUAL_STATUS_OPTIONS: Readonly<Record<EvidenceKind, readonly { value: string; label: string }[]>> = {
  internal_test: [
    { value: 'real', label: 'REAL — the floor is claimed with evidence' },
    { value: 'hollow', label: 'HOLLOW — ticks without evidence' },
    { value: 'stale', label: 'STALE — the evidence predates the code' },
  ],
  qa_report: [
    { value: 'PASS', label: 'PASS — zero open blockers' },
    { value: 'BLOCKED', label: 'BLOCKED — one or more open blockers' },
    { value: 'BOUNCED', label: 'BOUNCED — the internal test floor was missing or hollow' },
    { value: 'ABORTED', label: 'ABORTED — the run stopped' },
  ],
  release_handoff: [{ value: 'imported', label: 'IMPORTED — archived, not yet handed over' }],
};

export const COUNT_LABEL: Readonly<Record<EvidenceKind, { label: string; hint: string }>> = {
  internal_test: {
    label: 'Floor items claimed (of 8)',
    hint: 'Stored without evidence text, so the stage-5 gate still reads the run as hollow. Manual entry keeps the record; it does not clear a gate.',
  },
  qa_report: {
    label: 'Open blockers',
    hint: 'The database refuses PASS with a count above zero — pass_means_zero_blockers. If both are true, one of them is wrong.',
  },
  release_handoff: {
    label: 'Env var rows',
    hint: 'For reference only. The gate cares that a pack exists and is submitted.',
  },
};

export function manualIsComplete(fields: ManualFields): boolean {
  return fields.status.trim() !== '' && fields.note.trim() !== '';
}

export interface ManualFallbackProps {
  value: ManualFields;
  onChange: (next: ManualFields) => void;
  lockKind?: boolean;
  reason?: string | null;
}

export function ManualFallback({ value, onChange, lockKind = false, reason }: ManualFallbackProps) {
  const count = COUNT_LABEL[value.kind];
  return (
    <div className="flex flex-col gap-4">
      <div className="rounded-md border border-warn-text/30 bg-warn-surface px-3 py-2">
        <p className="font-medium">{reason || 'The parser could not read this file.'}</p>
        <p className="text-fg-muted">
          Archive it anyway. The markdown is stored verbatim — these four fields are only what the gates read, and they are
          recorded as hand-entered.
        </p>
      </div>
      <FieldRow id="manual-kind" label="Type" required>
        <Select
          value={value.kind}
          disabled={lockKind}
          options={EVIDENCE_KINDS.map((k) => ({ value: k, label: EVIDENCE_LABELS[k] }))}
          onChange={(e) => {
            const kind = e.target.value as EvidenceKind;
            onChange({ ...value, kind, status: MANUAL_STATUS_OPTIONS[kind][0]!.value });
          }}
        />
      </FieldRow>
      <FieldRow id="manual-status" label={value.kind === 'qa_report' ? 'Verdict' : 'Status'} required>
        <Select
          value={value.status}
          placeholder="Choose…"
          options={[...MANUAL_STATUS_OPTIONS[value.kind]]}
          onChange={(e) => onChange({ ...value, status: e.target.value })}
        />
      </FieldRow>
      <FieldRow id="manual-count" label={count.label} hint={count.hint}>
        <TextInput
          inputMode="numeric"
          value={value.count}
          onChange={(e) => onChange({ ...value, count: e.target.value.replace(/\D/g, '') })}
        />
      </FieldRow>
      <FieldRow
        id="manual-note"
        label="Note"
        required
        hint="Kept with the row. What the file says, and why it had to be entered by hand."
      >
        <TextArea rows={3} value={value.note} onChange={(e) => onChange({ ...value, note: e.target.value })} />
      </FieldRow>
    </div>
  );
}
