// The longest text each free-text column takes. No screen or table was built
// for a 10,000-character invoice number, and the backend bounds none of these,
// so the data layer refuses an over-long value (both modes, before any write)
// and every form caps typing at the same figure: `maxLength={textLimit(...)}`.
// A capped control says so once it is full (components/ui/LengthLimit).
import { DataRefusal } from './errors';

const CODE = 64;
const NAME = 160;
const LABEL = 60;
const LINE = 300;
const URL = 2048;
const NOTE = 5000;

/**
 * What a change order's contract on the signing rail is titled before the
 * order's own title. The order's title takes what the contract title leaves,
 * so every order that can be raised can also be sent for signature.
 */
export const CHANGE_ORDER_CONTRACT_PREFIX = 'Change order: ';

export const TEXT_LIMITS = {
  payments: { invoice_ref: CODE, description: NAME },
  change_orders: { title: NAME - CHANGE_ORDER_CONTRACT_PREFIX.length, description: NOTE, accepted_note: NOTE },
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

type LimitLabels = { readonly [T in LimitedTable]: { readonly [C in keyof (typeof TEXT_LIMITS)[T]]: string } };

/** Each limited column as its form names it, for the refusal's sentence. */
const TEXT_LIMIT_LABELS: LimitLabels = {
  payments: { invoice_ref: 'Invoice reference', description: 'Description' },
  change_orders: { title: 'Title', description: 'What is being added', accepted_note: 'What was said' },
  clients: {
    business_name: 'Business name',
    contact_name: 'Contact name',
    contact_info: 'Contact info',
    location: 'Location',
    source: 'Source',
    vertical: 'Vertical',
    tier_interest: 'Tier interest',
    next_action: 'Next action',
    notes: 'Notes',
  },
  client_interactions: { summary: 'Summary' },
  costs: { name: 'Name', category: 'Category', vendor_url: 'Vendor URL', notes: 'Notes' },
  doc_categories: { label: 'Label', description: 'Description', icon: 'Icon' },
  docs: { title: 'Title', icon: 'Icon' },
  pricing_tiers: { name: 'Name', setup: 'Setup', monthly: 'Monthly', summary: 'Summary' },
  pricing_add_ons: { name: 'Name', note: 'Note' },
  pricing_terms: { body: 'Term' },
  tech_stack_categories: { name: 'Name' },
  stage_transitions: { note: 'Note' },
  projects: { plan_url: 'Plan link', v1_verified_note: 'What was verified' },
  agreements: { project_name: 'Title', client_name: 'Name of the party', client_contact: 'Contact' },
};

export function textLimit<T extends LimitedTable>(table: T, column: keyof (typeof TEXT_LIMITS)[T]): number {
  return TEXT_LIMITS[table][column] as number;
}

const count = (n: number) => n.toLocaleString('en-GB');

/**
 * The sentence for a value past its limit, or null when it fits. `label` is
 * the field's name as the form shows it; the "Label: n characters" form reads
 * the same for a singular, a plural or a mass noun.
 */
export function textTooLong(label: string, value: string | null | undefined, max: number): string | null {
  if (typeof value !== 'string') return null;
  const length = value.trim().length;
  if (length <= max) return null;
  return `${label}: ${count(length)} characters; the limit is ${count(max)}.`;
}

/** The refusal for one over-long value, counting what is kept (trimmed). */
export function requireTextWithin(label: string, value: string | null | undefined, max: number): void {
  const sentence = textTooLong(label, value, max);
  if (sentence !== null) throw new DataRefusal('TEXT_TOO_LONG', sentence, 'Shorten it and save again — nothing was written.');
}

interface OverLimit {
  readonly column: string;
  readonly label: string;
  readonly value: string;
  readonly max: number;
}

function overLimits(table: LimitedTable, input: object): OverLimit[] {
  const limits: Readonly<Record<string, number>> = TEXT_LIMITS[table];
  const labels: Readonly<Record<string, string>> = TEXT_LIMIT_LABELS[table];
  const over: OverLimit[] = [];
  for (const [column, value] of Object.entries(input)) {
    const max = limits[column];
    if (max !== undefined && textTooLong('', value as string | null | undefined, max) !== null) {
      over.push({ column, label: labels[column]!, value: value as string, max });
    }
  }
  return over;
}

/** Checks every limited column the input carries, so a new column needs one line in each table above. */
export function requireTextLimits(table: LimitedTable, input: object): void {
  const [first] = overLimits(table, input);
  if (first) requireTextWithin(first.label, first.value, first.max);
}

const kept = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/**
 * The same for an edit: a column is held to its limit only when the edit
 * changes it. A value stored before the limit existed (the backend bounds
 * none of these) must not lock every other field of its row; the stored row
 * is read only when something is over.
 */
export async function requireChangedTextLimits(
  table: LimitedTable,
  input: object,
  stored: () => Promise<Readonly<Record<string, unknown>> | null>,
): Promise<void> {
  const over = overLimits(table, input);
  if (over.length === 0) return;
  const before = await stored();
  const changed = over.find(({ column, value }) => before === null || kept(before[column]) !== kept(value));
  if (changed) requireTextWithin(changed.label, changed.value, changed.max);
}
