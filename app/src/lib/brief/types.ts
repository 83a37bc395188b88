import type { BriefFieldId } from './ids';

// ---------------------------------------------------------------------------
// The payload a brief row carries in its `data` column.
// ---------------------------------------------------------------------------

export interface ToggleValue {
  readonly on: boolean;
  /** Free text, or the chosen option's value for a toggle with detail options. */
  readonly detail?: string;
}

export interface ContactValue {
  readonly name: string;
  readonly role?: string;
  readonly channel: string;
  readonly hours?: string;
}

/** One string per part key. */
export type CompositeValue = { readonly [part: string]: string };

export type TableRow = { readonly [column: string]: string };
export type TableValue = readonly TableRow[];

export type BriefValue =
  | string
  | boolean
  | ToggleValue
  | ContactValue
  | readonly string[]
  | TableValue
  | CompositeValue;

/** The payload's spelling of the three asset states (the asset table uses underscores). */
export type AssetStatusName = 'attached' | 'to-come' | 'build-without';

export type AssetEntry =
  | { readonly status: 'attached' }
  | { readonly status: 'to-come'; readonly due_date: string; readonly owner: string }
  | { readonly status: 'build-without'; readonly cm_initials: string };

/** Facts about the engagement that gate rows; each counts only when exactly true. */
export interface BriefFlags {
  readonly brandFontsExist?: boolean;
  readonly brandFontLacksScript?: boolean;
  readonly whatsappContact?: boolean;
  readonly ticketing?: boolean;
  readonly nativeWrapper?: boolean;
  readonly paymentHeavy?: boolean;
}

export type BriefFlagName = keyof BriefFlags;

/** One row of the TBD register: what's missing, who is getting it, by when, CM initials. */
export interface TbdEntry {
  readonly item: string;
  readonly owner: string;
  readonly due_date: string;
  readonly cm_initials: string;
}

export interface SignOff {
  readonly cm_name: string;
  readonly date: string;
  /** Bare, such as "1.0"; displayed "v1.0". */
  readonly brief_version: string;
  readonly initials: string;
  /** The statement signed under, kept so an old brief keeps its wording. */
  readonly statement?: string;
}

export type AmendmentBump = 'minor' | 'major';

export interface AmendmentChange {
  readonly field_id: string;
  readonly section: number;
  readonly old: string;
  readonly new: string;
}

export interface AmendmentEntry {
  readonly from_version: string;
  readonly to_version: string;
  readonly bump: AmendmentBump;
  readonly date: string;
  readonly changes: readonly AmendmentChange[];
  readonly reason: string;
  /** Required; "none" is typed, never left blank. */
  readonly impact: string;
  readonly cm_initials: string;
}

/**
 * Answers are keyed by field id. Keys of rows retired by an older revision of
 * the standard are kept as they came, so an old payload still loads.
 */
export type BriefValues = { readonly [id: string]: BriefValue | undefined };
export type BriefAssets = { readonly [id: string]: AssetEntry | undefined };

export interface BriefData {
  /** §1-§10 answers; §6 rows never appear here. */
  readonly values: BriefValues;
  /** §6 statuses, keyed by asset field id. */
  readonly assets: BriefAssets;
  readonly flags: BriefFlags;
  readonly tbd: readonly TbdEntry[];
  /** Null on every draft until signing. */
  readonly signOff: SignOff | null;
  /** Oldest first; a new version carries the whole log. */
  readonly amendments: readonly AmendmentEntry[];
  readonly specVersion?: string;
  readonly specSha?: string;
}

// ---------------------------------------------------------------------------
// The questionnaire's own shape.
// ---------------------------------------------------------------------------

export type Req = 'R' | 'C' | 'O';

export type SectionId = 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10;

export interface Choice {
  readonly value: string;
  /** Text after " — " is the choice's explanation, shown on its own line. */
  readonly label: string;
}

export interface Column {
  readonly key: string;
  readonly label: string;
  /** Columns are required unless this is false. */
  readonly required?: boolean;
}

export type CompositePartKind = 'text' | 'date' | 'email' | 'url' | 'money' | 'choice';

export interface CompositePart {
  readonly key: string;
  readonly label: string;
  readonly kind: CompositePartKind;
  readonly options?: readonly Choice[];
  readonly optional?: true;
}

export type FieldKind =
  | { readonly kind: 'text' }
  | { readonly kind: 'paragraph' }
  | { readonly kind: 'url' }
  | { readonly kind: 'email' }
  | { readonly kind: 'date' }
  | { readonly kind: 'money' }
  | { readonly kind: 'color'; readonly itemLabel: string; readonly min?: number }
  | { readonly kind: 'boolean' }
  | {
      readonly kind: 'toggle';
      readonly detailLabel?: string;
      readonly detailOptions?: readonly Choice[];
    }
  | { readonly kind: 'choice'; readonly options: readonly Choice[] }
  | { readonly kind: 'multichoice'; readonly options: readonly Choice[]; readonly min?: number }
  | { readonly kind: 'contact' }
  | { readonly kind: 'composite'; readonly parts: readonly CompositePart[] }
  | { readonly kind: 'list'; readonly itemLabel: string; readonly min?: number }
  | { readonly kind: 'table'; readonly columns: readonly Column[]; readonly min?: number }
  | { readonly kind: 'assetRow' };

export type FieldKindTag = FieldKind['kind'];

export interface BriefField {
  readonly id: BriefFieldId;
  readonly section: SectionId;
  /** The question as the Client Manager reads it; also the row's name in lint messages. */
  readonly label: string;
  readonly hint?: string;
  readonly why: string;
  readonly filledMeans: string;
  readonly req: Req;
  /** C rows only: whether the trigger is on for this payload. */
  readonly when?: (data: BriefData) => boolean;
  /** C rows only: "required because ...". */
  readonly whenLabel?: string;
  readonly kind: FieldKind;
  /** Template slot tokens; an answer still holding one counts as unfilled. */
  readonly placeholders: readonly string[];
  readonly provenance?: string;
  readonly specRef: string;
  /** Changing this answer in an amendment bumps the major version. */
  readonly shapeField?: true;
  /** The typed words "Nothing further" complete this row. */
  readonly acceptsNothingFurther?: true;
}

export interface BriefSection {
  readonly id: SectionId;
  readonly number: SectionId;
  readonly title: string;
  readonly blurb: string;
  readonly fields: readonly BriefField[];
}

export type BriefSpec = readonly BriefSection[];
