import { useEffect, useState } from 'react';
import { Button, Dialog, FieldRow, Select, TextArea, TextInput } from '@/components/ui';
import {
  CHANGE_ORDER_CONTRACT_PREFIX,
  requiresSignature,
  signatureReasonSentence,
  textLimit,
  textTooLong,
  type ChangeOrderInput,
  type RateMap,
} from '@/lib/data';
import { STUDIO_CURRENCIES, type PricingAddOnRow, type ProjectRow, type StudioCurrency } from '@/lib/supabase';
import { addOnPrefill } from './model';

export interface ChangeOrderDialogProps {
  open: boolean;
  clientId: string;
  projects: readonly Pick<ProjectRow, 'id' | 'name'>[];
  lockedProjectId?: string | null;
  addOns: readonly PricingAddOnRow[];
  rates: RateMap;
  currency?: StudioCurrency;
  busy: boolean;
  error: string | null;
  onClose: () => void;
  onSubmit: (input: ChangeOrderInput, options: { quote: boolean }) => void;
}

const CUSTOM = '';
const BELOW =
  'Below the threshold and no change to the retainer — this one can be accepted on a recorded note.';

export function ChangeOrderDialog(props: ChangeOrderDialogProps) {
  const { open, clientId, projects, lockedProjectId = null, addOns, rates, currency = 'ILS', busy, error } = props;
  const [addOnId, setAddOnId] = useState(CUSTOM);
  const [priceIndex, setPriceIndex] = useState('0');
  const [projectId, setProjectId] = useState('');
  const [title, setTitle] = useState('');
  const [description, setDescription] = useState('');
  const [amount, setAmount] = useState('');
  const [code, setCode] = useState<string>(currency);
  const [monthly, setMonthly] = useState('');
  useEffect(() => {
    if (!open) return;
    setAddOnId(CUSTOM);
    setPriceIndex('0');
    setProjectId('');
    setTitle('');
    setDescription('');
    setAmount('');
    setCode(currency);
    setMonthly('');
  }, [open, currency]);
  const addOn = addOns.find((a) => a.id === addOnId) ?? null;
  const amountValue = amount.trim() === '' ? 0 : Number(amount);
  const monthlyValue = monthly.trim() === '' ? null : Number(monthly);
  const verdict = requiresSignature({ quoted_amount: amountValue, currency: code, monthly_delta: monthlyValue }, rates);
  // A catalogue name can be longer than an order's title may be; the field says so rather than the save.
  const titleTooLong = textTooLong('Title', title, textLimit('change_orders', 'title'));
  const titleProblem = titleTooLong && `${titleTooLong} The contract sent for signature puts “${CHANGE_ORDER_CONTRACT_PREFIX.trim()}” before it.`;
  const ready = titleProblem === null && title.trim() !== '' && description.trim() !== '' && amount.trim() !== '' && Number.isFinite(amountValue) && amountValue >= 0 && !busy;
  const apply = () => {
    if (!addOn) return;
    const prefill = addOnPrefill(addOn, addOn.prices[Number(priceIndex)] ?? null);
    setTitle(prefill.title);
    setDescription(prefill.description);
    setMonthly(prefill.monthlyDelta == null ? '' : String(prefill.monthlyDelta));
    if (prefill.amount != null) setAmount(String(prefill.amount));
  };
  const submit = (quote: boolean) => {
    if (!ready) return;
    props.onSubmit(
      {
        client_id: clientId,
        project_id: lockedProjectId ?? (projectId === '' ? null : projectId),
        title: title.trim(),
        description: description.trim(),
        pricing_add_on_id: addOn?.id ?? null,
        quoted_amount: amountValue,
        currency: code as StudioCurrency,
        monthly_delta: monthlyValue,
      },
      { quote },
    );
  };
  return (
    <Dialog
      open={open}
      onClose={props.onClose}
      dismissible={!busy}
      size="lg"
      title="New change order"
      description="Extra work, quoted separately — the studio's own rule, with a place to put it."
      footer={
        <>
          <Button variant="ghost" disabled={busy} onClick={props.onClose}>
            Cancel
          </Button>
          <Button variant="secondary" disabled={!ready} onClick={() => submit(false)}>
            Save as draft
          </Button>
          <Button variant="primary" disabled={!ready} loading={busy} onClick={() => submit(true)}>
            Quote
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        {error && (
          <p role="alert" className="text-sm text-danger-text">
            {error}
          </p>
        )}
        <FieldRow
          id="co-addon"
          label="From the price list"
          hint="Choosing a line fills the title, the description and both figures from what Pricing & Stack actually says. Everything stays editable."
        >
          <Select
            value={addOnId}
            onChange={(e) => {
              setAddOnId(e.target.value);
              setPriceIndex('0');
            }}
            options={[{ value: CUSTOM, label: 'Custom line — not in the catalogue' }, ...addOns.map((a) => ({ value: a.id, label: a.name }))]}
          />
        </FieldRow>
        {addOn && (
          <div className="flex items-end gap-2">
            {addOn.prices.length > 0 && (
              <FieldRow id="co-price" label="Price line">
                <Select
                  value={priceIndex}
                  onChange={(e) => setPriceIndex(e.target.value)}
                  options={addOn.prices.map((p, i) => ({ value: String(i), label: `${p.label} — ${p.value}` }))}
                />
              </FieldRow>
            )}
            <Button variant="secondary" onClick={apply}>
              Use this
            </Button>
          </div>
        )}
        {lockedProjectId === null && projects.length > 0 && (
          <FieldRow id="co-build" label="Build" hint="A change order can sit on the client rather than on one build — leave it unset when it spans both.">
            <Select
              value={projectId}
              onChange={(e) => setProjectId(e.target.value)}
              options={[{ value: '', label: 'No particular build' }, ...projects.map((p) => ({ value: p.id, label: p.name }))]}
            />
          </FieldRow>
        )}
        <FieldRow id="co-title" label="Title" required error={titleProblem ?? undefined}>
          <TextInput placeholder="Second language on the menu" maxLength={textLimit('change_orders', 'title')} value={title} onChange={(e) => setTitle(e.target.value)} />
        </FieldRow>
        <FieldRow
          id="co-description"
          label="What is being added"
          required
          hint="The scope, in the words the client will read. This is what a brief amendment gets written from."
        >
          <TextArea value={description} maxLength={textLimit('change_orders', 'description')} onChange={(e) => setDescription(e.target.value)} />
        </FieldRow>
        <div className="grid grid-cols-3 gap-3">
          <FieldRow id="co-amount" label="Quoted amount" required>
            <TextInput inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} />
          </FieldRow>
          <FieldRow id="co-currency" label="Currency">
            <Select value={code} onChange={(e) => setCode(e.target.value)} options={STUDIO_CURRENCIES.map((c) => ({ value: c, label: c }))} />
          </FieldRow>
          <FieldRow id="co-monthly" label="Monthly change" hint="Leave blank when the retainer does not move.">
            <TextInput inputMode="decimal" value={monthly} onChange={(e) => setMonthly(e.target.value)} />
          </FieldRow>
        </div>
        <p className="text-sm text-fg-muted" data-testid="co-verdict">
          {signatureReasonSentence(verdict) ?? BELOW}
        </p>
      </div>
    </Dialog>
  );
}
