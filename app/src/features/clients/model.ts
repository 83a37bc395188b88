// The funnel's vocabulary as the screens print it.
import type { Tone } from '@/components/ui';
import { houseDate } from '@/lib/format';
import { CLIENT_STAGES, type ClientRow, type ClientStage, type InteractionKind, type StudioCurrency } from '@/lib/supabase';

export const CLIENT_STAGE_ORDER: readonly ClientStage[] = CLIENT_STAGES;

export const CLIENT_STAGE_LABELS: Readonly<Record<ClientStage, string>> = {
  lead: 'Lead',
  in_talks: 'In talks',
  signed: 'Signed',
  in_delivery: 'In delivery',
  launched: 'Launched',
  lost: 'Lost',
};

export const CLIENT_STAGE_TONES: Readonly<Record<ClientStage, Tone>> = {
  lead: 'neutral',
  in_talks: 'neutral',
  signed: 'neutral',
  in_delivery: 'neutral',
  launched: 'ok',
  lost: 'danger',
};

export const INTERACTION_KIND_LABELS: Readonly<Record<InteractionKind, string>> = {
  call: 'Call',
  email: 'Email',
  meeting: 'Meeting',
  message: 'Message',
  note: 'Note',
};

export const CURRENCY_LABELS: Readonly<Record<StudioCurrency, string>> = {
  ILS: 'Shekels (₪)',
  USD: 'Dollars ($)',
  EUR: 'Euros (€)',
  GBP: 'Pounds (£)',
};

export function lastContactedLabel(client: Pick<ClientRow, 'last_contacted_at'>): string {
  return client.last_contacted_at ? `Last contacted ${houseDate(client.last_contacted_at)}` : 'Never contacted';
}

/** The typed confirmation against the name: trimmed, case ignored. */
export function nameMatches(typed: string, name: string): boolean {
  return typed.trim().toLowerCase() === name.trim().toLowerCase() && typed.trim() !== '';
}

/** A file size: bytes below 1 KB, else KB or MB with one decimal (base 1024). */
export function fileSizeLabel(bytes: number | null | undefined): string {
  if (bytes == null || !Number.isFinite(bytes)) return '—';
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export type ClientsTab = 'register' | 'payments' | 'retainers' | 'billing';

export const CLIENTS_SECTIONS: Readonly<Record<ClientsTab, readonly string[]>> = {
  register: ['clients-register'],
  payments: ['clients-payments'],
  retainers: ['clients-retainers'],
  billing: ['clients-billing'],
};

/** The address's `focus` values and the section each lands on. */
export const CLIENTS_FOCUS_SECTIONS: Readonly<Record<string, string>> = {
  register: 'clients-register',
  payments: 'clients-payments',
  retainers: 'clients-retainers',
  billing: 'clients-billing',
};
