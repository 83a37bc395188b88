import type { BriefFieldId } from './ids';
import { ENGAGEMENT_WEBSITE } from './options';
import type {
  BriefData,
  BriefValue,
  CompositeValue,
  ContactValue,
  TableValue,
  ToggleValue,
} from './types';

// Typed readers. Triggers, lint and the form read answers only through these,
// so a stored value of the wrong shape reads as unanswered, never as "on".

export function getValue(data: BriefData, id: BriefFieldId): BriefValue | undefined {
  return data.values[id];
}

export function asString(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

export function asBoolean(value: unknown): boolean | undefined {
  return typeof value === 'boolean' ? value : undefined;
}

export function asList(value: unknown): readonly string[] | undefined {
  return Array.isArray(value) && value.every((item) => typeof item === 'string')
    ? (value as readonly string[])
    : undefined;
}

export function asTable(value: unknown): TableValue | undefined {
  return Array.isArray(value) && value.every((item) => typeof item === 'object' && item !== null)
    ? (value as TableValue)
    : undefined;
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function asToggle(value: unknown): ToggleValue | undefined {
  return isPlainObject(value) && typeof value.on === 'boolean'
    ? (value as unknown as ToggleValue)
    : undefined;
}

export function asContact(value: unknown): ContactValue | undefined {
  return isPlainObject(value) && typeof value.name === 'string' && typeof value.channel === 'string'
    ? (value as unknown as ContactValue)
    : undefined;
}

export function asComposite(value: unknown): CompositeValue | undefined {
  return isPlainObject(value) && !('on' in value) ? (value as CompositeValue) : undefined;
}

function isBlank(text: string): boolean {
  return text.trim() === '';
}

// ---------------------------------------------------------------------------
// Trigger predicates: the vocabulary of the questionnaire's conditional rows.
// ---------------------------------------------------------------------------

export function toggleOn(data: BriefData, id: BriefFieldId): boolean {
  return asToggle(getValue(data, id))?.on === true;
}

export function listHasEntries(data: BriefData, id: BriefFieldId): boolean {
  return (asList(getValue(data, id)) ?? []).some((entry) => !isBlank(entry));
}

export function multiIncludes(data: BriefData, id: BriefFieldId, option: string): boolean {
  return (asList(getValue(data, id)) ?? []).includes(option);
}

export function choiceIs(data: BriefData, id: BriefFieldId, option: string): boolean {
  return getValue(data, id) === option;
}

export function tableHasRows(data: BriefData, id: BriefFieldId): boolean {
  return (asTable(getValue(data, id))?.length ?? 0) > 0;
}

/** Languages are free text, so native spellings and bare codes (he-IL, ar) count. */
export const RTL_LANGUAGE_PATTERN = /arabic|عرب|hebrew|עבר|ivrit|\bar\b|\bhe\b/i;

export const HEBREW_LANGUAGE_PATTERN = /hebrew|עבר|ivrit|\bhe\b/i;

export function shipsRtlLocale(data: BriefData): boolean {
  return (asList(getValue(data, 'audience.languages')) ?? []).some((entry) =>
    RTL_LANGUAGE_PATTERN.test(entry),
  );
}

export function defaultLocaleIsHebrew(data: BriefData): boolean {
  return HEBREW_LANGUAGE_PATTERN.test(asString(getValue(data, 'audience.default_locale')) ?? '');
}

export function engagementIncludes(data: BriefData, kind: string): boolean {
  return multiIncludes(data, 'scope.engagement_kind', kind);
}

export function hardwareInScope(data: BriefData): boolean {
  return engagementIncludes(data, 'hardware');
}

/**
 * Anything but a plain website. Written as "not website" rather than as a list
 * of systems kinds, so a kind added to the option set later counts at once.
 */
export function beyondAWebsite(data: BriefData): boolean {
  return (asList(getValue(data, 'scope.engagement_kind')) ?? []).some(
    (entry) => !isBlank(entry) && entry !== ENGAGEMENT_WEBSITE,
  );
}

export function paymentsInScope(data: BriefData): boolean {
  return toggleOn(data, 'scope.payments');
}

export function anyEmailSends(data: BriefData): boolean {
  return (
    listHasEntries(data, 'scope.transactional_emails') ||
    toggleOn(data, 'scope.enquiries') ||
    toggleOn(data, 'scope.payments') ||
    toggleOn(data, 'scope.booking')
  );
}

/** A flag counts only when it is exactly true. */
export function flagOn(data: BriefData, flag: keyof BriefData['flags']): boolean {
  return data.flags[flag] === true;
}
