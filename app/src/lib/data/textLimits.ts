// The longest text each free-text column takes. No screen or table was built
// for a 10,000-character invoice number, and the backend bounds none of these,
// so the data layer refuses an over-long value (both modes, before any write)
// and every form caps typing at the same figure: `maxLength={textLimit(...)}`.
import { DataRefusal } from './errors';

const CODE = 64;
const NAME = 160;
const LABEL = 60;
const LINE = 300;
const URL = 2048;
const NOTE = 5000;

export const TEXT_LIMITS = {
  payments: { invoice_ref: CODE, description: NAME },
  change_orders: { title: NAME, description: NOTE, accepted_note: NOTE },
  clients: {
    business_name: NAME,
    contact_name: NAME,
    contact_info: LINE,
    location: NAME,
    source: NAME,
    vertical: NAME,
    tier_interest: NAME,
    next_action: LINE,
    notes: NOTE,
  },
  client_interactions: { summary: NOTE },
  costs: { name: NAME, category: LABEL, vendor_url: URL, notes: NOTE },
  doc_categories: { label: LABEL, description: LINE, icon: LABEL },
  docs: { title: NAME, icon: LABEL },
  pricing_tiers: { name: NAME, setup: LABEL, monthly: LABEL, summary: NOTE },
  pricing_add_ons: { name: NAME, note: NOTE },
  pricing_terms: { body: NOTE },
  tech_stack_categories: { name: NAME },
  stage_transitions: { note: NOTE },
  projects: { plan_url: URL, v1_verified_note: NOTE },
  agreements: { project_name: NAME, client_name: NAME, client_contact: LINE },
} as const satisfies Record<string, Record<string, number>>;

export type LimitedTable = keyof typeof TEXT_LIMITS;

export function textLimit<T extends LimitedTable>(table: T, column: keyof (typeof TEXT_LIMITS)[T]): number {
  return TEXT_LIMITS[table][column] as number;
}

/** The refusal for one over-long value; `what` names the field as a person would. */
export function requireTextWithin(what: string, value: string | null | undefined, max: number): void {
  if (typeof value !== 'string') return;
  const length = value.trim().length;
  if (length <= max) return;
  throw new DataRefusal(
    'TEXT_TOO_LONG',
    `${what} is ${length.toLocaleString('en-GB')} characters long; it takes at most ${max.toLocaleString('en-GB')}.`,
    'Shorten it and save again — nothing was written.',
  );
}

/** Checks every limited column the input carries, so a new column needs one line in the table above. */
export function requireTextLimits(table: LimitedTable, input: object): void {
  const limits: Readonly<Record<string, number>> = TEXT_LIMITS[table];
  for (const [column, value] of Object.entries(input)) {
    const max = limits[column];
    if (max !== undefined) requireTextWithin(`The ${column.replaceAll('_', ' ')}`, value as string | null | undefined, max);
  }
}
