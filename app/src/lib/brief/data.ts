import { z } from '@/lib/zodSetup';
import { NOTHING_FURTHER_PATTERN } from './options';
import { asComposite, asContact, asList, asString, asTable, asToggle } from './readers';
import type { AssetStatusName, BriefData, BriefField, BriefValue, Choice } from './types';

export const ASSET_STATUSES: readonly AssetStatusName[] = ['attached', 'to-come', 'build-without'];

/** The shape a new draft starts from. */
export const EMPTY_BRIEF_DATA: BriefData = Object.freeze({
  values: Object.freeze({}),
  assets: Object.freeze({}),
  flags: Object.freeze({}),
  tbd: Object.freeze([]),
  signOff: null,
  amendments: Object.freeze([]),
});

// ---------------------------------------------------------------------------
// Storage boundary
// ---------------------------------------------------------------------------

// Tried in this order, first match winning: the object shapes come before the
// open-ended map so that {on, detail} stays a toggle instead of degrading into
// a composite. Object shapes drop keys they do not declare.
const briefValueSchema = z.union([
  z.string(),
  z.boolean(),
  z.object({ on: z.boolean(), detail: z.string().optional() }),
  z.object({
    name: z.string(),
    role: z.string().optional(),
    channel: z.string(),
    hours: z.string().optional(),
  }),
  z.array(z.string()),
  z.array(z.record(z.string(), z.string())),
  z.record(z.string(), z.string()),
]);

const assetEntrySchema = z.discriminatedUnion('status', [
  z.object({ status: z.literal('attached') }),
  z.object({ status: z.literal('to-come'), due_date: z.string(), owner: z.string() }),
  z.object({ status: z.literal('build-without'), cm_initials: z.string() }),
]);

const isoDate = z.string().regex(/^\d{4}-\d{2}-\d{2}$/, 'expected an ISO YYYY-MM-DD date');

export const briefDataSchema = z.object({
  values: z.record(z.string(), briefValueSchema),
  assets: z.record(z.string(), assetEntrySchema),
  flags: z.object({
    brandFontsExist: z.boolean().optional(),
    brandFontLacksScript: z.boolean().optional(),
    whatsappContact: z.boolean().optional(),
    ticketing: z.boolean().optional(),
    nativeWrapper: z.boolean().optional(),
    paymentHeavy: z.boolean().optional(),
  }),
  tbd: z.array(
    z.object({ item: z.string(), owner: z.string(), due_date: z.string(), cm_initials: z.string() }),
  ),
  signOff: z
    .object({
      cm_name: z.string(),
      date: z.string(),
      brief_version: z.string(),
      initials: z.string(),
      statement: z.string().optional(),
    })
    .nullable(),
  amendments: z.array(
    z.object({
      from_version: z.string(),
      to_version: z.string(),
      bump: z.enum(['minor', 'major']),
      date: isoDate,
      changes: z.array(
        z.object({ field_id: z.string(), section: z.number().int(), old: z.string(), new: z.string() }),
      ),
      reason: z.string(),
      impact: z.string(),
      cm_initials: z.string(),
    }),
  ),
  specVersion: z.string().optional(),
  specSha: z.string().optional(),
});

/** Validates a payload from outside the module; throws the validator's error on any violation. */
export function parseBriefData(input: unknown): BriefData {
  return briefDataSchema.parse(input) as BriefData;
}

export type SafeBriefParse =
  | { readonly ok: true; readonly data: BriefData }
  | { readonly ok: false; readonly error: z.ZodError };

export function safeParseBriefData(input: unknown): SafeBriefParse {
  const result = briefDataSchema.safeParse(input);
  return result.success
    ? { ok: true, data: result.data as BriefData }
    : { ok: false, error: result.error };
}

// ---------------------------------------------------------------------------
// Emptiness: whether an answer counts
// ---------------------------------------------------------------------------

/** Answers that say nothing. "none" and "Nothing further" are not among them. */
export const NULL_ANSWERS: readonly string[] = [
  '?',
  '??',
  'n/a',
  'na',
  'n.a.',
  'none given',
  'tbd',
  '-',
  '—',
];

export function isBlankText(raw: unknown, placeholders: readonly string[] = []): boolean {
  if (typeof raw !== 'string') return true;
  const trimmed = raw.trim();
  if (trimmed === '') return true;
  if (NULL_ANSWERS.includes(trimmed.toLowerCase())) return true;
  if (placeholders.some((slot) => raw.includes(slot))) return true;
  // One bare template slot, even one this row does not declare.
  if (trimmed.startsWith('[') && trimmed.endsWith(']') && trimmed.indexOf(']') === trimmed.length - 1) {
    return true;
  }
  return false;
}

function isOption(options: readonly Choice[], value: string): boolean {
  return options.some((option) => option.value === value);
}

/** Whether a row's value is unfilled. Only blankness is judged, never shape. */
export function isUnfilled(field: BriefField, value: BriefValue | undefined): boolean {
  const blank = (text: unknown) => isBlankText(text, field.placeholders);
  if (
    field.acceptsNothingFurther &&
    typeof value === 'string' &&
    NOTHING_FURTHER_PATTERN.test(value.trim())
  ) {
    return false;
  }
  const kind = field.kind;
  switch (kind.kind) {
    case 'text':
    case 'paragraph':
    case 'url':
    case 'email':
    case 'date':
    case 'money':
      return blank(asString(value));
    case 'choice': {
      const text = asString(value);
      return blank(text) || !isOption(kind.options, text as string);
    }
    case 'multichoice': {
      const list = asList(value);
      if (!list) return true;
      return list.filter((entry) => isOption(kind.options, entry)).length < (kind.min ?? 1);
    }
    case 'boolean':
      return value !== true;
    case 'toggle': {
      const toggle = asToggle(value);
      if (!toggle) return true;
      if (!toggle.on) return false;
      if (kind.detailLabel === undefined && kind.detailOptions === undefined) return false;
      if (kind.detailOptions) {
        return blank(toggle.detail) || !isOption(kind.detailOptions, toggle.detail as string);
      }
      return blank(toggle.detail);
    }
    case 'contact': {
      const contact = asContact(value);
      return !contact || blank(contact.name) || blank(contact.channel);
    }
    case 'composite': {
      const composite = asComposite(value);
      if (!composite) return true;
      return kind.parts.some((part) => {
        const text = composite[part.key];
        if (!part.optional && blank(text)) return true;
        return (
          part.kind === 'choice' &&
          part.options !== undefined &&
          typeof text === 'string' &&
          text.trim() !== '' &&
          !isOption(part.options, text)
        );
      });
    }
    case 'color':
    case 'list': {
      const list = asList(value);
      if (!list) return true;
      return list.filter((entry) => !blank(entry)).length < (kind.min ?? 1);
    }
    case 'table': {
      const table = asTable(value);
      if (!table || table.length < (kind.min ?? 1)) return true;
      return table.some((tableRow) =>
        kind.columns.some((column) => column.required !== false && blank(tableRow[column.key])),
      );
    }
    case 'assetRow':
      // Rule 4 judges asset rows with its own messages, so a gap is never reported twice.
      return false;
  }
}
