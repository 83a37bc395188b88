// Small labelled controls for the reference editors.
import { useId, useState, type FormEvent, type ReactNode } from 'react';
import { OwnerOnly } from '@/components/roles/OwnerOnly';
import { Button } from '@/components/ui/Button';
import { useLengthLimit } from '@/components/ui/LengthLimit';
import { refusalText } from './model';

const CONTROL = 'w-full rounded-md border border-line-control bg-bg px-2.5 py-1.5 text-sm text-fg outline-none focus:border-focus-ring';

/** A label over one control, with the limit's line under it once the limit cuts what was typed or pasted. */
function LabelledField({
  label,
  value,
  maxLength,
  control,
}: {
  label: string;
  value: string;
  maxLength?: number;
  control: (props: {
    id: string;
    className: string;
    'aria-describedby'?: string;
    ref: (el: HTMLInputElement | HTMLTextAreaElement | null) => void;
    onInput: (event: FormEvent<HTMLInputElement | HTMLTextAreaElement>) => void;
  }) => ReactNode;
}) {
  const id = useId();
  const limit = useLengthLimit(maxLength, value, undefined);
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-xs text-fg-muted">
        {label}
      </label>
      {control({ id, className: CONTROL, 'aria-describedby': limit.describedBy, ref: limit.watch, onInput: limit.track })}
      {limit.note}
    </div>
  );
}

export function TextField({ label, value, onChange, maxLength }: { label: string; value: string; onChange: (v: string) => void; maxLength?: number }) {
  return (
    <LabelledField
      label={label}
      value={value}
      maxLength={maxLength}
      control={(props) => <input {...props} value={value} maxLength={maxLength} onChange={(e) => onChange(e.target.value)} />}
    />
  );
}

export function AreaField({
  label,
  value,
  onChange,
  rows = 3,
  maxLength,
}: {
  label: string;
  value: string;
  onChange: (v: string) => void;
  rows?: number;
  maxLength?: number;
}) {
  return (
    <LabelledField
      label={label}
      value={value}
      maxLength={maxLength}
      control={(props) => <textarea {...props} rows={rows} value={value} maxLength={maxLength} onChange={(e) => onChange(e.target.value)} />}
    />
  );
}

export interface NewRowProps {
  button: string;
  field: string;
  ownerOnly: string;
  failure: string;
  canEdit: boolean;
  maxLength?: number;
  onCreate: (value: string) => Promise<unknown>;
}

/** A list's "New …" button and its one-field form. */
export function NewRow({ button, field, ownerOnly, failure, canEdit, maxLength, onCreate }: NewRowProps) {
  const [open, setOpen] = useState(false);
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  if (!open) {
    return (
      <OwnerOnly allowed={canEdit} what={ownerOnly}>
        <Button size="sm" variant="secondary" disabled={!canEdit} onClick={() => setOpen(true)}>
          {button}
        </Button>
      </OwnerOnly>
    );
  }
  const create = async () => {
    setBusy(true);
    setError(null);
    try {
      await onCreate(value.trim());
      setValue('');
      setOpen(false);
    } catch (e) {
      setError(refusalText(e, failure));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form
      className="flex flex-col gap-2 rounded-lg border border-line p-3"
      onSubmit={(e) => {
        e.preventDefault();
        void create();
      }}
    >
      <TextField label={field} value={value} maxLength={maxLength} onChange={setValue} />
      {error !== null && (
        <p role="alert" className="text-sm text-danger-text">
          {error}
        </p>
      )}
      <div className="flex gap-2">
        <Button size="sm" variant="primary" type="submit" disabled={busy || value.trim() === ''}>
          Create
        </Button>
        <Button size="sm" variant="ghost" disabled={busy} onClick={() => setOpen(false)}>
          Cancel
        </Button>
      </div>
    </form>
  );
}
