import { useEffect, useState } from 'react';
import { Button, Dialog, FieldRow, NumberField, Select, TextArea, TextInput } from '@/components/ui';
import { TEXT_LIMITS, validateClientInput, type ClientInput } from '@/lib/data';
import { STUDIO_CURRENCIES, type ClientRow } from '@/lib/supabase';
import { CLIENT_STAGE_LABELS, CLIENT_STAGE_ORDER, CURRENCY_LABELS } from './model';

export interface ClientFormProps {
  open: boolean;
  mode: 'create' | 'edit';
  client: ClientRow | null;
  busy: boolean;
  error: string | null;
  onClose: () => void;
  onSubmit: (input: ClientInput) => void;
}

const TEXT_FIELDS = ['business_name', 'contact_name', 'contact_info', 'location', 'source', 'vertical', 'tier_interest', 'next_action', 'notes', 'start_date', 'target_launch_date', 'launched_date'] as const;
const NUMBER_FIELDS = ['estimated_value', 'monthly_retainer', 'retainer_due_day'] as const;
const clientLimit = (key: string): number | undefined => (TEXT_LIMITS.clients as Readonly<Record<string, number>>)[key];
type Draft = Record<(typeof TEXT_FIELDS)[number] | (typeof NUMBER_FIELDS)[number] | 'stage' | 'currency', string>;

function draftOf(client: ClientRow | null): Draft {
  const text = (v: string | number | null | undefined) => (v == null ? '' : String(v));
  return {
    business_name: text(client?.business_name),
    contact_name: text(client?.contact_name),
    contact_info: text(client?.contact_info),
    location: text(client?.location),
    source: text(client?.source),
    vertical: text(client?.vertical),
    tier_interest: text(client?.tier_interest),
    next_action: text(client?.next_action),
    notes: text(client?.notes),
    start_date: text(client?.start_date),
    target_launch_date: text(client?.target_launch_date),
    launched_date: text(client?.launched_date),
    estimated_value: text(client?.estimated_value),
    monthly_retainer: text(client?.monthly_retainer),
    retainer_due_day: text(client?.retainer_due_day),
    stage: client?.stage ?? 'lead',
    currency: client?.currency ?? 'ILS',
  };
}

/** Trimmed text, a blank as null; numbers through the plain conversion, so a non-number reaches the data layer's refusal. */
export function clientInputOf(draft: Draft, mode: 'create' | 'edit'): ClientInput {
  const out: Record<string, unknown> = { stage: draft.stage, currency: draft.currency };
  const textKeys = mode === 'create' ? TEXT_FIELDS.filter((k) => !k.endsWith('_date')) : TEXT_FIELDS;
  for (const key of textKeys) out[key] = draft[key].trim() === '' ? null : draft[key].trim();
  const numberKeys = mode === 'create' ? (['estimated_value'] as const) : NUMBER_FIELDS;
  for (const key of numberKeys) out[key] = draft[key].trim() === '' ? null : Number(draft[key]);
  return out as ClientInput;
}

/** What the data layer's own checks say of a draft before any write: the sentence of its refusal, or null. */
function draftRefusal(draft: Draft, mode: 'create' | 'edit'): string | null {
  try {
    validateClientInput(clientInputOf(draft, mode));
    return null;
  } catch (refusal) {
    return refusal instanceof Error ? refusal.message : null;
  }
}

export function ClientForm({ open, mode, client, busy, error, onClose, onSubmit }: ClientFormProps) {
  const [draft, setDraft] = useState<Draft>(() => draftOf(client));
  // The draft the caller's error answers.
  const [submitted, setSubmitted] = useState<Draft | null>(null);
  useEffect(() => {
    if (open) setDraft(draftOf(mode === 'edit' ? client : null));
  }, [open, client, mode]);
  const set = (key: keyof Draft) => (value: string) => setDraft((d) => ({ ...d, [key]: value }));
  const ready = draft.business_name.trim() !== '' && !busy;
  const submit = () => {
    if (!ready) return;
    setSubmitted(draft);
    onSubmit(clientInputOf(draft, mode));
  };
  // Once the draft is edited, the error stays only while the edited draft is refused for the same reason.
  const shownError = error !== null && (draft === submitted || draftRefusal(draft, mode) === error) ? error : null;
  const text = (key: (typeof TEXT_FIELDS)[number], label: string, required = false) => (
    <FieldRow id={`client-${key}`} label={label} required={required}>
      <TextInput value={draft[key]} maxLength={clientLimit(key)} onChange={(e) => set(key)(e.target.value)} />
    </FieldRow>
  );
  return (
    <Dialog
      open={open}
      onClose={onClose}
      dismissible={!busy}
      size="lg"
      title={mode === 'create' ? 'New client' : `Edit ${client?.business_name ?? ''}`}
      footer={
        <>
          <Button variant="ghost" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" disabled={!ready} loading={busy} onClick={submit}>
            {mode === 'create' ? 'Add client' : 'Save changes'}
          </Button>
        </>
      }
    >
      <form
        className="grid gap-4 md:grid-cols-2"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        {shownError && (
          <p role="alert" className="text-sm text-danger-text md:col-span-2">
            {shownError}
          </p>
        )}
        {text('business_name', 'Business name', true)}
        {text('contact_name', 'Contact name')}
        {text('contact_info', 'Contact info')}
        {text('location', 'Location')}
        {text('source', 'Source')}
        {text('vertical', 'Vertical')}
        {text('tier_interest', 'Tier interest')}
        <FieldRow id="client-stage" label="Sales stage">
          <Select value={draft.stage} onChange={(e) => set('stage')(e.target.value)} options={CLIENT_STAGE_ORDER.map((s) => ({ value: s, label: CLIENT_STAGE_LABELS[s] }))} />
        </FieldRow>
        <FieldRow id="client-currency" label="Currency">
          <Select value={draft.currency} onChange={(e) => set('currency')(e.target.value)} options={STUDIO_CURRENCIES.map((c) => ({ value: c, label: CURRENCY_LABELS[c] }))} />
        </FieldRow>
        <FieldRow id="client-estimated_value" label="Estimated value">
          <TextInput inputMode="decimal" value={draft.estimated_value} onChange={(e) => set('estimated_value')(e.target.value)} />
        </FieldRow>
        {text('next_action', 'Next action')}
        <FieldRow id="client-notes" label="Notes" className="md:col-span-2">
          <TextArea value={draft.notes} maxLength={TEXT_LIMITS.clients.notes} onChange={(e) => set('notes')(e.target.value)} />
        </FieldRow>
        {mode === 'edit' && (
          <>
            <fieldset className="grid gap-4 md:col-span-2 md:grid-cols-2">
              <legend className="mb-2 text-sm font-medium text-fg">Retainer</legend>
              <FieldRow id="client-monthly_retainer" label="Monthly retainer">
                <TextInput inputMode="decimal" value={draft.monthly_retainer} onChange={(e) => set('monthly_retainer')(e.target.value)} />
              </FieldRow>
              <FieldRow id="client-retainer_due_day" label="Due day (1–28)">
                <NumberField integer min={1} max={28} value={draft.retainer_due_day} onChange={(e) => set('retainer_due_day')(e.target.value)} />
              </FieldRow>
            </fieldset>
            <fieldset className="grid gap-4 md:col-span-2 md:grid-cols-3">
              <legend className="mb-2 text-sm font-medium text-fg">Dates</legend>
              <FieldRow id="client-start_date" label="Start date">
                <TextInput type="date" value={draft.start_date} onChange={(e) => set('start_date')(e.target.value)} />
              </FieldRow>
              <FieldRow id="client-target_launch_date" label="Target launch">
                <TextInput type="date" value={draft.target_launch_date} onChange={(e) => set('target_launch_date')(e.target.value)} />
              </FieldRow>
              <FieldRow id="client-launched_date" label="Launched">
                <TextInput type="date" value={draft.launched_date} onChange={(e) => set('launched_date')(e.target.value)} />
              </FieldRow>
            </fieldset>
          </>
        )}
      </form>
    </Dialog>
  );
}
