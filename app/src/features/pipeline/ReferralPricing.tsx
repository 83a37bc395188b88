// "Referral & pricing" on a project's Commercial tab: the six commercial
// terms, saved as a patch of the fields that changed.
import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Panel } from '@/components/layout/Panel';
import { Button } from '@/components/ui/Button';
import { FieldRow } from '@/components/ui/field';
import { NumberField } from '@/components/ui/NumberField';
import { SegmentedControl } from '@/components/ui/SegmentedControl';
import { Select } from '@/components/ui/Select';
import { TextInput } from '@/components/ui/TextInput';
import { useToast } from '@/components/ui/Toast';
import { useSession } from '@/features/auth/session';
import { FailurePanel } from '@/features/agreements/FailurePanel';
import { clearCommercialTerms, commercialTermsOf, listPartnerOptions, setCommercialTerms, type CommercialTerms, type CommercialTermsPatch, type PartnerOption } from '@/lib/data/partner';
import { dataKeys, invalidateCommercialTerms } from '@/lib/data/keys';
import { can } from '@/lib/roles';
import type { AppRoleName, ProjectRow } from '@/lib/supabase';
import {
  checkForm,
  describeCommercialFailure,
  diffTerms,
  formStateOf,
  hasAnyTerms,
  isEmptyPatch,
  type CommercialFailure,
  type CommissionMode,
  type ReferralFormState,
} from './referralTerms';

export interface ReferralPricingCardProps {
  role: AppRoleName | null;
  terms: CommercialTerms;
  partners: readonly PartnerOption[];
  busy: boolean;
  failure: CommercialFailure | null;
  onSave: (patch: CommercialTermsPatch) => void;
  onClear: () => void;
}

const COMMISSION_FIELD_CODES = ['COMMISSION_RATE_RANGE', 'COMMISSION_ONE_SHAPE'];

export function ReferralPricingCard({ role, terms, partners, busy, failure, onSave, onClear }: ReferralPricingCardProps) {
  const [form, setForm] = useState<ReferralFormState>(() => formStateOf(terms));
  if (!can(role, 'project.economics.write')) return null;
  const set = (patch: Partial<ReferralFormState>) => setForm((current) => ({ ...current, ...patch }));
  const check = checkForm(form);
  const patch = check.terms ? diffTerms(terms, check.terms) : null;
  const currencyProblem = check.code === 'CURRENCY_SHAPE' ? check.problem : null;
  const commissionProblem = check.code !== null && COMMISSION_FIELD_CODES.includes(check.code) ? check.problem : null;
  const otherProblem = check.problem !== null && currencyProblem === null && commissionProblem === null ? check.problem : null;
  const partnerOptions = [
    { value: '', label: 'No referring partner' },
    ...partners.map((p) => ({ value: p.id, label: p.active ? p.name : `${p.name} (inactive)` })),
  ];
  const currencyText = form.currency.trim().toUpperCase();
  return (
    <Panel title="Referral & pricing" meta="owner and Client Manager only">
      <div className="flex flex-col gap-4">
        <FieldRow id="referral-partner" label="Referring partner">
          <Select options={partnerOptions} value={form.partnerId ?? ''} onChange={(event) => set({ partnerId: event.target.value === '' ? null : event.target.value })} />
        </FieldRow>
        <FieldRow id="referral-currency" label="Currency" hint="ISO 4217 — ILS, USD, EUR. One currency per project." error={currencyProblem ?? undefined}>
          <TextInput maxLength={3} placeholder="ILS" value={form.currency} onChange={(event) => set({ currency: event.target.value })} />
        </FieldRow>
        <FieldRow id="referral-setup" label="Setup price">
          <NumberField min={0} defaultValue={form.setupPrice ?? ''} onValueChange={(setupPrice) => set({ setupPrice })} />
        </FieldRow>
        <FieldRow id="referral-monthly" label="Monthly (internal — never shown to partners)">
          <NumberField min={0} defaultValue={form.monthlyPrice ?? ''} onValueChange={(monthlyPrice) => set({ monthlyPrice })} />
        </FieldRow>
        <FieldRow id="referral-commission" label="Commission" kind="group" error={commissionProblem ?? undefined}>
          <div className="flex flex-col gap-2">
            <SegmentedControl
              options={[
                { value: 'rate', label: 'Rate' },
                { value: 'amount', label: 'Flat amount' },
              ]}
              value={form.mode}
              onValueChange={(mode) => set({ mode: mode as CommissionMode })}
            />
            {form.mode === 'rate' ? (
              <NumberField key="rate" aria-label="Commission rate" min={0} max={100} step={0.5} trailing="%" defaultValue={form.rate ?? ''} onValueChange={(rate) => set({ rate })} />
            ) : (
              <NumberField
                key="amount"
                aria-label="Commission amount"
                min={0}
                trailing={currencyText || undefined}
                defaultValue={form.amount ?? ''}
                onValueChange={(amount) => set({ amount })}
              />
            )}
          </div>
        </FieldRow>
        {otherProblem && <p className="text-sm text-danger-text">{otherProblem}</p>}
        <div className="flex flex-wrap gap-2">
          <Button disabled={patch === null || isEmptyPatch(patch) || busy} loading={busy} onClick={() => patch && onSave(patch)}>
            Save the terms
          </Button>
          {hasAnyTerms(terms) && (
            <Button variant="ghost" disabled={busy} onClick={onClear}>
              Clear all terms
            </Button>
          )}
        </div>
        {failure && <FailurePanel failure={failure} />}
      </div>
    </Panel>
  );
}

export function ReferralPricingSection({ project, role }: { project: ProjectRow; role: AppRoleName | null }) {
  const { client } = useSession();
  const queryClient = useQueryClient();
  const { toast } = useToast();
  const allowed = can(role, 'project.economics.write');
  const partners = useQuery({ queryKey: dataKeys.partner.options(), queryFn: () => listPartnerOptions(client), enabled: allowed });
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<CommercialFailure | null>(null);
  if (!allowed) return null;
  const act = async (write: () => Promise<unknown>, title: string) => {
    setFailure(null);
    setBusy(true);
    try {
      await write();
      toast({ title, tone: 'ok' });
      await invalidateCommercialTerms(queryClient, project.id);
    } catch (thrown) {
      setFailure(describeCommercialFailure(thrown));
    } finally {
      setBusy(false);
    }
  };
  return (
    <ReferralPricingCard
      key={`${project.id}:${project.updated_at}`}
      role={role}
      terms={commercialTermsOf(project)}
      partners={partners.data ?? []}
      busy={busy}
      failure={failure}
      onSave={(patch) => void act(() => setCommercialTerms(client, project.id, patch), 'Terms recorded')}
      onClear={() => void act(() => clearCommercialTerms(client, project.id), 'Terms cleared')}
    />
  );
}
