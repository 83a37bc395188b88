// The brief form's model: which rows are on screen and required, the rail's
// counts, who may edit, the engagement flags and the on-blur shape checks.
// Pure functions over the specification and the payload.
import {
  BRIEF_SPEC,
  EMPTY_BRIEF_DATA,
  getSection,
  isFieldRequired,
  isUnfilled,
  type AssetEntry,
  type BriefData,
  type BriefField,
  type BriefFlagName,
  type FieldKindTag,
  type SectionId,
} from '@/lib/brief';
import { can } from '@/lib/roles';
import type { AppRoleName, BriefStatus } from '@/lib/supabase';

export interface FieldState {
  readonly field: BriefField;
  readonly visible: boolean;
  readonly required: boolean;
  readonly filled: boolean;
  /** The trigger's "required because …" when a trigger, not the row itself, put it on screen. */
  readonly litBecause: string | null;
}

export interface SectionProgress {
  readonly id: SectionId;
  readonly number: SectionId;
  readonly title: string;
  readonly filled: number;
  readonly total: number;
  readonly conditional: number;
  readonly complete: boolean;
}

export interface Editability {
  readonly editable: boolean;
  readonly reason: string | null;
}

export interface FlagPrompt {
  readonly flag: BriefFlagName;
  readonly label: string;
  readonly hint: string;
  /** The rows it unlocks; the first decides the section that asks it. */
  readonly gates: readonly string[];
}

export const FLAG_PROMPTS: readonly FlagPrompt[] = [
  {
    flag: 'brandFontsExist',
    label: 'The brand has its own fonts',
    hint: 'Turns on the brand-font row below — we need the licence, not just the files.',
    gates: ['assets.brand_fonts'],
  },
  {
    flag: 'brandFontLacksScript',
    label: 'Those fonts have no Arabic or Hebrew letters',
    hint: 'With an RTL locale in §3 this asks for a second face to set that language in.',
    gates: ['assets.rtl_face'],
  },
  {
    flag: 'whatsappContact',
    label: 'The site offers a WhatsApp contact',
    hint: 'Asks for the business number in full international form — country code 972 and no leading 0 — because a WhatsApp link needs exactly that.',
    gates: ['assets.whatsapp_number'],
  },
  {
    flag: 'ticketing',
    label: 'This build issues tickets',
    hint: 'Asks for wallet-pass artwork — Apple and Google both have fixed sizes.',
    gates: ['assets.wallet_pass_art'],
  },
  {
    flag: 'nativeWrapper',
    label: 'It ships as a phone app too',
    hint: 'Asks for the store inventory: icons, splash screens, the plist.',
    gates: ['assets.store_assets'],
  },
  {
    flag: 'paymentHeavy',
    label: 'Money is the point of this build',
    hint: 'A payment-heavy build asks whether the client’s lawyer reviews the legal pages.',
    gates: ['legal.counsel_review'],
  },
];

/** Toggle rows whose own answer is their trigger: they stay on screen so their switch can be reached. */
export function selfGated(field: BriefField): boolean {
  if (field.kind.kind !== 'toggle' || !field.when) return false;
  const probe: BriefData = { ...EMPTY_BRIEF_DATA, values: { [field.id]: { on: true, detail: 'probe' } } };
  return field.when(EMPTY_BRIEF_DATA) !== field.when(probe);
}

/** The shape that satisfies lint rule 4. */
export function assetDeclared(entry: AssetEntry | undefined): boolean {
  if (!entry) return false;
  switch (entry.status) {
    case 'attached':
      return true;
    case 'to-come':
      return /^\d{4}-\d{2}-\d{2}$/.test(entry.due_date) && entry.owner.trim() !== '';
    case 'build-without':
      return entry.cm_initials.trim() !== '';
  }
}

export function fieldFilled(field: BriefField, data: BriefData): boolean {
  return field.kind.kind === 'assetRow' ? assetDeclared(data.assets[field.id]) : !isUnfilled(field, data.values[field.id]);
}

export function fieldState(field: BriefField, data: BriefData): FieldState {
  const self = selfGated(field);
  const triggered = field.req === 'C' && field.when ? field.when(data) === true : false;
  const visible = field.req !== 'C' || self || triggered;
  return {
    field,
    visible,
    required: isFieldRequired(field, data),
    filled: fieldFilled(field, data),
    litBecause: triggered && !self ? (field.whenLabel ?? null) : null,
  };
}

export function sectionFields(section: SectionId, data: BriefData): FieldState[] {
  return getSection(section).fields.map((field) => fieldState(field, data));
}

export function sectionProgress(section: SectionId, data: BriefData): SectionProgress {
  const head = getSection(section);
  const states = sectionFields(section, data);
  const required = states.filter((state) => state.required);
  const filled = required.filter((state) => state.filled).length;
  return {
    id: head.id,
    number: head.number,
    title: head.title,
    filled,
    total: required.length,
    conditional: states.filter((state) => state.litBecause !== null).length,
    complete: required.length > 0 && filled === required.length,
  };
}

export function briefProgress(data: BriefData): SectionProgress[] {
  return BRIEF_SPEC.map((section) => sectionProgress(section.id, data));
}

export function editability(status: BriefStatus | null, role: AppRoleName | null): Editability {
  if (status === 'signed') {
    return { editable: false, reason: 'This version is signed. Changing it means amending it, which creates a new version.' };
  }
  if (status === 'amended') return { editable: false, reason: 'This version was superseded by a later one.' };
  if (!can(role, 'brief.author')) return { editable: false, reason: 'Briefs are authored by the Client Manager.' };
  if (status === null) return { editable: false, reason: null };
  return { editable: true, reason: null };
}

export function coerceSectionId(raw: unknown): SectionId {
  const n = typeof raw === 'string' ? Number.parseInt(raw, 10) : Number(raw);
  return Number.isInteger(n) && n >= 1 && n <= 10 ? (n as SectionId) : 1;
}

export function neighbourSection(current: SectionId, step: 1 | -1): SectionId | null {
  const next = current + step;
  return next >= 1 && next <= 10 ? (next as SectionId) : null;
}

export function flagPromptsForSection(section: SectionId): FlagPrompt[] {
  return FLAG_PROMPTS.filter((prompt) => BRIEF_SPEC.some((s) => s.id === section && s.fields.some((f) => f.id === prompt.gates[0])));
}

export function flagOn(data: BriefData, flag: BriefFlagName): boolean {
  return data.flags[flag] === true;
}

export function withFlag(data: BriefData, flag: BriefFlagName, on: boolean): BriefData {
  return { ...data, flags: { ...data.flags, [flag]: on } };
}

// ---- Shape checks: form honesty only, never a finding ------------------------------

export const TYPED_KINDS = ['email', 'url', 'date', 'money'] as const;
export type TypedKind = (typeof TYPED_KINDS)[number];

export const TYPED_PROBLEMS: Readonly<Record<TypedKind, string>> = {
  email: 'This doesn’t look like an email address.',
  url: 'This doesn’t look like a link.',
  date: 'This doesn’t look like a date — use the picker, or YYYY-MM-DD.',
  money: 'This doesn’t look like an amount. A number or a range, with or without a currency.',
};

export function isTypedKind(kind: FieldKindTag): kind is TypedKind {
  return (TYPED_KINDS as readonly string[]).includes(kind);
}

function isEmail(text: string): boolean {
  if (text.length > 254) return false;
  const match = /^([^\s@]+)@([^\s@]+)$/.exec(text);
  if (!match) return false;
  const parts = match[2].split('.');
  return parts.length >= 2 && parts.every((part) => part !== '');
}

function isUrl(text: string): boolean {
  const match = /^https?:\/\/(\S+)$/i.exec(text);
  return match !== null && match[1].includes('.');
}

function isRealDay(text: string): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const at = new Date(Date.UTC(year, month - 1, day));
  return at.getUTCFullYear() === year && at.getUTCMonth() === month - 1 && at.getUTCDate() === day;
}

const CURRENCY = String.raw`(?:[$€£₪¥]|[A-Za-z]{2,3})`;
const AMOUNT = new RegExp(String.raw`^${CURRENCY}?\s*\d[\d\s.,'’]*[kKmM]?\s*${CURRENCY}?$`);
const RANGE_SEPARATOR = /\s*(?:[-–—]+|\bto\b|\.{2,3})\s*/;

function isMoney(text: string): boolean {
  if (text.startsWith('-')) return false;
  const parts = text.split(RANGE_SEPARATOR);
  if (parts.length < 1 || parts.length > 2) return false;
  return parts.every((part) => AMOUNT.test(part.trim()));
}

/** The shape sentence for a typed row's answer, or null; blank is never a shape problem. */
export function typedFieldProblem(kind: FieldKindTag, value: unknown): string | null {
  if (!isTypedKind(kind) || typeof value !== 'string') return null;
  const text = value.trim();
  if (text === '') return null;
  const ok = kind === 'email' ? isEmail(text) : kind === 'url' ? isUrl(text) : kind === 'date' ? isRealDay(text) : isMoney(text);
  return ok ? null : TYPED_PROBLEMS[kind];
}

/** On blur: the shape sentence, else the kind's sentence when the control's own validity fails (a half-typed date). */
export function problemOnBlur(kind: FieldKindTag, value: unknown, controlValid = true): string | null {
  const problem = typedFieldProblem(kind, value);
  if (problem !== null) return problem;
  return !controlValid && isTypedKind(kind) ? TYPED_PROBLEMS[kind] : null;
}

const HINT_ABOVE_KINDS: readonly FieldKindTag[] = ['composite', 'list', 'color', 'table'];

export function hintPlacementFor(kind: FieldKindTag): 'above' | 'below' {
  return HINT_ABOVE_KINDS.includes(kind) ? 'above' : 'below';
}
