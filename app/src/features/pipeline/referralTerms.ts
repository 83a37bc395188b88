// The rules of the Referral & pricing form: the form's state from the stored
// terms and back, the check the data layer would run, and the patch of
// exactly the fields that changed.
import { DB_TRIGGER_MESSAGES, isDataRefusal, parseTriggerRefusal } from '@/lib/data/errors';
import { validateCommercialTerms, type CommercialTerms, type CommercialTermsPatch } from '@/lib/data/partner';
import { describeServerOrTransport } from '@/features/agreements/model';

export type CommissionMode = 'rate' | 'amount';

export interface ReferralFormState {
  readonly partnerId: string | null;
  readonly setupPrice: number | null;
  readonly monthlyPrice: number | null;
  /** As typed. */
  readonly currency: string;
  readonly mode: CommissionMode;
  readonly rate: number | null;
  readonly amount: number | null;
}

export interface TermsCheck {
  readonly terms: CommercialTerms | null;
  readonly problem: string | null;
  readonly code: string | null;
}

export interface CommercialFailure {
  readonly code: string | null;
  readonly message: string;
  readonly hint: string | null;
}

const TERM_KEYS: readonly (keyof CommercialTerms)[] = [
  'partnerId',
  'clientSetupPrice',
  'clientMonthlyPrice',
  'currency',
  'commissionRate',
  'commissionAmount',
];

export function formStateOf(terms: CommercialTerms): ReferralFormState {
  return {
    partnerId: terms.partnerId,
    setupPrice: terms.clientSetupPrice,
    monthlyPrice: terms.clientMonthlyPrice,
    currency: terms.currency ?? '',
    mode: terms.commissionAmount !== null ? 'amount' : 'rate',
    rate: terms.commissionRate,
    amount: terms.commissionAmount,
  };
}

/** The figure the mode does not show is written null, so switching modes clears it on save. */
export function termsFromForm(form: ReferralFormState): CommercialTerms {
  return {
    partnerId: form.partnerId,
    clientSetupPrice: form.setupPrice,
    clientMonthlyPrice: form.monthlyPrice,
    currency: form.currency.trim() === '' ? null : form.currency,
    commissionRate: form.mode === 'rate' ? form.rate : null,
    commissionAmount: form.mode === 'amount' ? form.amount : null,
  };
}

export function checkForm(form: ReferralFormState): TermsCheck {
  try {
    return { terms: validateCommercialTerms(termsFromForm(form)), problem: null, code: null };
  } catch (thrown) {
    return {
      terms: null,
      problem: thrown instanceof Error ? thrown.message : 'These terms cannot be saved.',
      code: isDataRefusal(thrown) ? thrown.refusal : null,
    };
  }
}

export function diffTerms(current: CommercialTerms, next: CommercialTerms): CommercialTermsPatch {
  const patch: Record<string, unknown> = {};
  for (const key of TERM_KEYS) if (current[key] !== next[key]) patch[key] = next[key];
  return patch as CommercialTermsPatch;
}

export const isEmptyPatch = (patch: CommercialTermsPatch): boolean => Object.keys(patch).length === 0;

export const hasAnyTerms = (terms: CommercialTerms): boolean => TERM_KEYS.some((key) => terms[key] !== null);

export function describeCommercialFailure(thrown: unknown): CommercialFailure {
  const trigger = parseTriggerRefusal(thrown);
  if (trigger !== null) {
    const own = thrown instanceof Error || (thrown != null && typeof thrown === 'object') ? (thrown as { message?: unknown }).message : null;
    return { code: trigger, message: DB_TRIGGER_MESSAGES[trigger], hint: typeof own === 'string' && own.trim() !== '' ? own : null };
  }
  if (isDataRefusal(thrown)) return { code: thrown.refusal, message: thrown.message, hint: thrown.hint };
  return describeServerOrTransport(thrown, 'The terms were not saved.');
}
