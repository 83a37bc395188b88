import { useEffect, useState } from 'react';
import { Button, Dialog, FieldRow, NumberField, Select, TextArea, TextInput } from '@/components/ui';
import { cn } from '@/lib/cn';
import { textLimit, type CostInput } from '@/lib/data';
import { COST_BILLING_CYCLES, COST_STATUSES, STUDIO_CURRENCIES, type CostRow } from '@/lib/supabase';
import { COST_CYCLE_LABELS, COST_STATUS_LABELS } from './model';

export interface CostFormDialogProps {
  open: boolean;
  /** The row being edited, or null to add one. */
  cost: CostRow | null;
  categories: readonly string[];
  busy: boolean;
  error: string | null;
  onClose: () => void;
  onSubmit: (input: CostInput) => void;
}

interface Draft {
  name: string;
  amount: string;
  currency: string;
  cycle: string;
  status: string;
  category: string;
  vendorUrl: string;
  notes: string;
}

function draftOf(cost: CostRow | null): Draft {
  return {
    name: cost?.name ?? '',
    amount: cost?.amount == null ? '' : String(cost.amount),
    currency: cost?.currency ?? 'ILS',
    cycle: cost?.billing_cycle ?? 'monthly',
    status: cost?.status ?? 'active',
    category: cost?.category ?? '',
    vendorUrl: cost?.vendor_url ?? '',
    notes: cost?.notes ?? '',
  };
}

const orNull = (text: string) => (text.trim() === '' ? null : text.trim());

/** The amount's problem, or null when it is blank or a number of at least 0. */
export function costAmountProblem(text: string): string | null {
  if (text.trim() === '') return null;
  const value = Number(text);
  if (!Number.isFinite(value)) return 'The amount has to be a number.';
  if (value < 0) return 'The amount cannot be negative.';
  return null;
}

export function CostFormDialog({ open, cost, categories, busy, error, onClose, onSubmit }: CostFormDialogProps) {
  const [draft, setDraft] = useState<Draft>(() => draftOf(cost));
  // Re-seeded each time it opens, and when it opens on another row.
  useEffect(() => {
    if (open) setDraft(draftOf(cost));
  }, [open, cost]);
  const set = (key: keyof Draft) => (value: string) => setDraft((d) => ({ ...d, [key]: value }));
  const amountProblem = costAmountProblem(draft.amount);
  const ready = draft.name.trim() !== '' && amountProblem === null && !busy;
  const submit = () => {
    if (!ready) return;
    onSubmit({
      name: draft.name.trim(),
      amount: draft.amount.trim() === '' ? null : Number(draft.amount),
      currency: draft.currency as CostInput['currency'],
      billing_cycle: draft.cycle as CostInput['billing_cycle'],
      status: draft.status as CostInput['status'],
      category: orNull(draft.category),
      vendor_url: orNull(draft.vendorUrl),
      notes: orNull(draft.notes),
    });
  };
  return (
    <Dialog
      open={open}
      onClose={onClose}
      dismissible={!busy}
      title={cost ? `Edit ${cost.name}` : 'Add a cost'}
      description="A subscription, a tool, a service the studio pays for."
      footer={
        <>
          <Button variant="ghost" onClick={onClose} disabled={busy}>
            Cancel
          </Button>
          <Button variant="primary" onClick={submit} disabled={!ready} loading={busy}>
            {cost ? 'Save changes' : 'Add cost'}
          </Button>
        </>
      }
    >
      <form
        className="flex flex-col gap-4"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        {error && (
          <p role="alert" className="text-sm text-danger-text">
            {error}
          </p>
        )}
        <FieldRow id="cost-name" label="Name" required hint="What it's for, e.g. “Anthropic API”.">
          <TextInput data-autofocus="" value={draft.name} maxLength={textLimit('costs', 'name')} onChange={(e) => set('name')(e.target.value)} />
        </FieldRow>
        <FieldRow
          id="cost-amount"
          label="Amount"
          // Said while blank; its line keeps its room once an amount is typed, so Category stays under the pointer.
          hint={<span className={cn(draft.amount.trim() !== '' && 'invisible')}>Leave blank while it is still a quote.</span>}
          error={amountProblem ?? undefined}
        >
          <NumberField min={0} step="any" placeholder="TBD" value={draft.amount} onChange={(e) => set('amount')(e.target.value)} />
        </FieldRow>
        <div className="grid grid-cols-3 gap-3">
          <FieldRow id="cost-currency" label="Currency">
            <Select
              value={draft.currency}
              onChange={(e) => set('currency')(e.target.value)}
              options={STUDIO_CURRENCIES.map((c) => ({ value: c, label: c }))}
            />
          </FieldRow>
          <FieldRow id="cost-cycle" label="Billing cycle">
            <Select
              value={draft.cycle}
              onChange={(e) => set('cycle')(e.target.value)}
              options={COST_BILLING_CYCLES.map((c) => ({ value: c, label: COST_CYCLE_LABELS[c] }))}
            />
          </FieldRow>
          <FieldRow id="cost-status" label="Status">
            <Select
              value={draft.status}
              onChange={(e) => set('status')(e.target.value)}
              options={COST_STATUSES.map((s) => ({ value: s, label: COST_STATUS_LABELS[s] }))}
            />
          </FieldRow>
        </div>
        <FieldRow id="cost-category" label="Category" hint="Free text — groups the list below.">
          <TextInput list="cost-categories" maxLength={textLimit('costs', 'category')} value={draft.category} onChange={(e) => set('category')(e.target.value)} />
        </FieldRow>
        <datalist id="cost-categories">
          {categories.map((c) => (
            <option key={c} value={c} />
          ))}
        </datalist>
        <FieldRow id="cost-vendor" label="Vendor URL" hint="Optional.">
          <TextInput value={draft.vendorUrl} maxLength={textLimit('costs', 'vendor_url')} onChange={(e) => set('vendorUrl')(e.target.value)} />
        </FieldRow>
        <FieldRow id="cost-notes" label="Notes" hint="Optional.">
          <TextArea value={draft.notes} maxLength={textLimit('costs', 'notes')} onChange={(e) => set('notes')(e.target.value)} />
        </FieldRow>
      </form>
    </Dialog>
  );
}
