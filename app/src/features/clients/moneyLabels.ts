import type { Tone } from '@/components/ui';
import type { OverdueFlag } from '@/lib/data';
import type { PaymentStatus } from '@/lib/supabase';

export const FLAG_LABEL: Readonly<Record<Exclude<OverdueFlag, 'none'>, string>> = {
  work_paused: 'Work paused (+3d)',
  termination: 'Termination terms (+30d)',
};

export const FLAG_SENTENCE: Readonly<Record<Exclude<OverdueFlag, 'none'>, string>> = {
  work_paused: 'Past the three-day line — the terms allow pausing work.',
  termination: 'Past the thirty-day line — the terms allow termination.',
};

export const STATUS_TONE: Readonly<Record<PaymentStatus, Tone>> = {
  planned: 'neutral',
  invoiced: 'warn',
  paid: 'ok',
  written_off: 'neutral',
};

/** The money panel's words; the studio-wide ledger says "Not invoiced" for planned. */
export const MONEY_STATUS_LABEL: Readonly<Record<PaymentStatus, string>> = {
  planned: 'Planned',
  invoiced: 'Invoiced',
  paid: 'Paid',
  written_off: 'Written off',
};

export const LEDGER_STATUS_LABEL: Readonly<Record<PaymentStatus, string>> = { ...MONEY_STATUS_LABEL, planned: 'Not invoiced' };

export const spaced = (text: string) => text.replace(/_/g, ' ');
