// Sign-off and amendment rules: the sign procedure's refusal vocabulary, the
// sign-off block, and the pure gates that decide when Sign and Amend are
// offered. The writes themselves live in the data layer's brief module.
import { isDataRefusal, type DataRefusalCode } from '@/lib/data/errors';
import { can } from '@/lib/roles';
import type { AppRoleName, BriefStatus } from '@/lib/supabase';
import { answersComplete, isPassing, runLint, type LintResult, type PassingLintResult, type RuleId } from './lint';
import { BRIEF_SPEC, findField } from './spec';
import { SIGN_STATEMENT } from './signStatement';
import type { AmendmentBump, AmendmentChange, BriefData, BriefSpec, SignOff } from './types';
import { nextVersion, safeNextVersion } from './version';
import { bumpForChanges } from './versionBump';

/** The codes of the backend's sign procedure, in the order it checks them. */
export const SIGN_CODES = [
  'SIGN_NOT_AUTHENTICATED',
  'SIGN_INACTIVE',
  'SIGN_ROLE',
  'SIGN_BRIEF_NOT_FOUND',
  'SIGN_NOT_A_DRAFT',
  'SIGN_NAME_REQUIRED',
  'SIGN_INITIALS_REQUIRED',
  'SIGN_LINT_FAILED',
  'SIGN_SIGNOFF_MISSING',
  'SIGN_SIGNOFF_MISMATCH',
  'SIGN_SPEC_UNREGISTERED',
  'SIGN_SPEC_VERSION_MISMATCH',
  'SIGN_SIGNED_EXISTS',
  'SIGN_SUPERSEDE_FAILED',
] as const;
export type SignCode = (typeof SIGN_CODES)[number];

export const SIGN_BRIEF_FN = 'sign_brief';
export const SIGN_BRIEF_ARGS = { briefId: 'p_brief_id', signedByName: 'p_signed_by_name', initials: 'p_initials' } as const;
export const SIGN_SQLSTATE = 'P0001';

/** Short predictions, used only when the procedure's own sentence is not at hand. */
export const SIGN_MESSAGES: Readonly<Record<SignCode, string>> = {
  SIGN_NOT_AUTHENTICATED: 'You are not signed in.',
  SIGN_INACTIVE: 'Your profile is not active yet. An owner has to activate it.',
  SIGN_ROLE: 'Sign-off belongs to the owner or the Client Manager.',
  SIGN_BRIEF_NOT_FOUND: 'That brief no longer exists.',
  SIGN_NOT_A_DRAFT: 'This version is already signed. The next change is an amendment.',
  SIGN_NAME_REQUIRED: 'A sign-off carries the Client Manager’s name.',
  SIGN_INITIALS_REQUIRED: 'The CM types their own initials.',
  SIGN_LINT_FAILED: 'The saved brief still FAILs the lint, so it cannot be signed.',
  SIGN_SIGNOFF_MISSING: 'The saved payload carries no sign-off block yet.',
  SIGN_SIGNOFF_MISMATCH: 'The stored sign-off block does not match what is being signed.',
  SIGN_SPEC_UNREGISTERED: 'This brief’s spec revision is not registered.',
  SIGN_SPEC_VERSION_MISMATCH: 'That spec sha is registered under a different spec version.',
  SIGN_SIGNED_EXISTS: 'This project already has a signed brief that this draft does not supersede.',
  SIGN_SUPERSEDE_FAILED: 'The version being replaced could not be marked amended.',
};

export const BUMP_EXPLAINER: Readonly<Record<AmendmentBump, string>> = {
  minor: 'An answer changed. The build is the same shape: same locales, same feature classes, same commercial terms.',
  major: 'The shape changed — a locale added or dropped, payments added, a new feature class, a moved deadline. It is re-quoted, not absorbed.',
};

// ---- Sign-off block --------------------------------------------------------

export interface SignRequest {
  readonly cm_name: string;
  readonly date: string;
  readonly brief_version: string;
  readonly initials: string;
}

export type CanSignResult =
  | { readonly ok: true; readonly lint: PassingLintResult }
  | { readonly ok: false; readonly reason: string; readonly lint: LintResult };

export function canSign(data: BriefData, spec: BriefSpec = BRIEF_SPEC): CanSignResult {
  const lint = runLint(data, spec);
  if (isPassing(lint)) return { ok: true, lint };
  const n = lint.findings.length;
  return {
    ok: false,
    lint,
    reason: `The brief FAILs the lint with ${n} ${n === 1 ? 'finding' : 'findings'} (${lint.ruleIds.join(', ')}). Fix them; never sign around them.`,
  };
}

/** The sign-off block; accepts only a passing lint and refuses by throwing. */
export function buildSignOff(request: SignRequest, lint: LintResult): SignOff {
  if (!isPassing(lint)) {
    throw new Error('Refusing to sign: the lint verdict is FAIL. tr-brief never signs a FAILing brief.');
  }
  if (request.cm_name.trim() === '') throw new Error('Refusing to sign: no CM name.');
  if (request.initials.trim() === '') throw new Error('Refusing to sign: no CM initials.');
  return {
    cm_name: request.cm_name,
    date: request.date,
    brief_version: request.brief_version,
    initials: request.initials,
    statement: SIGN_STATEMENT,
  };
}

/** Today as YYYY-MM-DD in UTC: the day the data layer stamps. Shown, never entered. */
export function todayForSigning(): string {
  return new Date().toISOString().slice(0, 10);
}

// ---- Refusal vocabulary ----------------------------------------------------

export function isSignCode(value: unknown): value is SignCode {
  return typeof value === 'string' && (SIGN_CODES as readonly string[]).includes(value);
}

function messageOf(err: unknown): string | null {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  if (err != null && typeof err === 'object') {
    const message = (err as { message?: unknown }).message;
    if (typeof message === 'string') return message;
  }
  return null;
}

export function parseSignRefusal(err: unknown): SignCode | null {
  const message = messageOf(err);
  if (message == null) return null;
  const at = message.indexOf(':');
  if (at < 0) return null;
  const head = message.slice(0, at);
  return isSignCode(head) ? head : null;
}

export function signRefusalSentence(err: unknown): string | null {
  if (parseSignRefusal(err) == null) return null;
  const message = messageOf(err) as string;
  const at = message.indexOf(': ');
  if (at < 0) return null;
  const sentence = message.slice(at + 2).trim();
  return sentence === '' ? null : sentence;
}

export interface SignFailure {
  /** Null when the failure is not a sign refusal (a lost save race, a network failure). */
  readonly code: SignCode | null;
  readonly message: string;
  readonly hint: string | null;
}

const SIGN_TWINS: Partial<Record<DataRefusalCode, SignCode>> = {
  NOT_AUTHENTICATED: 'SIGN_NOT_AUTHENTICATED',
  ROLE: 'SIGN_ROLE',
  NOT_FOUND: 'SIGN_BRIEF_NOT_FOUND',
  NOT_A_DRAFT: 'SIGN_NOT_A_DRAFT',
  LINT_FAILED: 'SIGN_LINT_FAILED',
  SIGNER_MISMATCH: 'SIGN_SIGNOFF_MISMATCH',
  AMENDMENT_REQUIRED: 'SIGN_SIGNED_EXISTS',
  SUPERSEDE_UNAVAILABLE: 'SIGN_SUPERSEDE_FAILED',
};

function hintOf(err: unknown): string | null {
  if (err == null || typeof err !== 'object') return null;
  const hint = (err as { hint?: unknown }).hint;
  return typeof hint === 'string' && hint !== '' ? hint : null;
}

/** One failure from whatever signing or amending threw, the most specific sentence first. */
export function describeSignFailure(err: unknown): SignFailure {
  const code = parseSignRefusal(err);
  if (code != null) {
    return { code, message: signRefusalSentence(err) ?? SIGN_MESSAGES[code], hint: hintOf(err) };
  }
  if (isDataRefusal(err)) {
    const twin = SIGN_TWINS[err.refusal];
    if (twin) return { code: twin, message: err.message, hint: hintOf(err) };
  }
  const message = messageOf(err);
  return {
    code: null,
    message: message != null && message.trim() !== '' ? message : 'The signature did not go through.',
    hint: hintOf(err),
  };
}

// ---- Gates -----------------------------------------------------------------

export type SignBlock = 'role' | 'not-a-draft' | 'findings';

export interface SignGateInput {
  readonly status: BriefStatus;
  readonly role: AppRoleName | null;
  /** The lint over what is on screen. */
  readonly live: LintResult;
  /** The row's stored verdict as a result. */
  readonly stored?: LintResult;
}

export interface SignGate {
  readonly ok: boolean;
  readonly block: SignBlock | null;
  readonly reason: string | null;
  /** The last save has not landed: a warning, never a block. */
  readonly unsaved: boolean;
}

export function signGate(input: SignGateInput): SignGate {
  const unsaved =
    input.stored !== undefined && answersComplete(input.live) && !answersComplete(input.stored);
  if (!can(input.role, 'brief.author')) {
    return { ok: false, block: 'role', reason: 'Briefs are signed by the Client Manager or the owner.', unsaved };
  }
  if (input.status !== 'draft') {
    return {
      ok: false,
      block: 'not-a-draft',
      reason: input.status === 'signed' ? 'This version is already signed.' : 'This version was superseded by a later one.',
      unsaved,
    };
  }
  if (!answersComplete(input.live)) {
    const n = input.live.findings.length;
    return {
      ok: false,
      block: 'findings',
      reason:
        n === 1
          ? `${n} finding is still open. A FAILing brief cannot be signed.`
          : `${n} findings are still open. A FAILing brief cannot be signed.`,
      unsaved,
    };
  }
  return { ok: true, block: null, reason: null, unsaved };
}

export interface AmendGate {
  readonly ok: boolean;
  readonly reason: string | null;
}

export function amendGate(status: BriefStatus, role: AppRoleName | null, hasOpenDraft = false): AmendGate {
  if (!can(role, 'brief.author')) return { ok: false, reason: 'Amendments are written by the Client Manager or the owner.' };
  if (status === 'draft') return { ok: false, reason: 'This version is still a draft — edit it directly.' };
  if (status === 'amended') return { ok: false, reason: 'This version was already superseded. Amend the signed one.' };
  if (hasOpenDraft) return { ok: false, reason: 'This project already has an open draft. One draft at a time.' };
  return { ok: true, reason: null };
}

/** A stored verdict as a lint result: its findings that carry a rule id, and their distinct ids in order. */
export function storedLintResult(row: { readonly lint_verdict: string; readonly lint_findings: readonly unknown[] }): LintResult {
  const findings = row.lint_findings.filter(
    (finding): finding is LintResult['findings'][number] =>
      finding != null && typeof finding === 'object' && typeof (finding as { ruleId?: unknown }).ruleId === 'string',
  );
  const ruleIds: RuleId[] = [];
  for (const finding of findings) if (!ruleIds.includes(finding.ruleId)) ruleIds.push(finding.ruleId);
  return { verdict: row.lint_verdict === 'PASS' ? 'PASS' : 'FAIL', findings, ruleIds };
}

// ---- The amendment dialog's model -------------------------------------------

export interface ChangeDraft {
  /** A row identity inside the dialog, never stored. */
  readonly key: string;
  readonly fieldId: string;
  readonly from: string;
  readonly to: string;
}

export interface AmendProposal {
  readonly bump: AmendmentBump;
  /** Null when the signed version has no next one (it does not parse, or its numbers are at their largest). */
  readonly version: string | null;
  readonly shapeFields: readonly string[];
}

export interface AmendForm {
  readonly changes: readonly ChangeDraft[];
  readonly reason: string;
  readonly impact: string;
  readonly initials: string;
}

export interface FieldChoiceGroup {
  readonly section: number;
  readonly title: string;
  readonly options: readonly { readonly value: string; readonly label: string }[];
}

export function emptyChange(key: string): ChangeDraft {
  return { key, fieldId: '', from: '', to: '' };
}

/** Rows with a field chosen and a new value; a blank old value is the commonest amendment (a TBD resolved). */
export function completeChanges(drafts: readonly ChangeDraft[]): ChangeDraft[] {
  return drafts.filter((draft) => draft.fieldId !== '' && draft.to.trim() !== '');
}

export function toChanges(drafts: readonly ChangeDraft[]): AmendmentChange[] {
  return completeChanges(drafts).map((draft) => ({
    field_id: draft.fieldId,
    section: findField(draft.fieldId)?.section ?? 1,
    old: draft.from.trim(),
    new: draft.to.trim(),
  }));
}

export function amendProposal(currentVersion: string, drafts: readonly ChangeDraft[]): AmendProposal {
  const ids = completeChanges(drafts).map((draft) => draft.fieldId);
  const bump = bumpForChanges(ids);
  const step = safeNextVersion(currentVersion, bump);
  const version = step.ok ? step.version : null;
  const shapeFields = ids.filter((id, index) => findField(id)?.shapeField === true && ids.indexOf(id) === index);
  return { bump, version, shapeFields };
}

export function versionFor(currentVersion: string, bump: AmendmentBump): string {
  return nextVersion(currentVersion, bump);
}

export function amendReady(form: AmendForm): boolean {
  return (
    completeChanges(form.changes).length > 0 &&
    form.reason.trim() !== '' &&
    form.impact.trim() !== '' &&
    form.initials.trim() !== ''
  );
}

export function fieldChoices(spec: BriefSpec = BRIEF_SPEC): FieldChoiceGroup[] {
  return spec.map((section) => ({
    section: section.number,
    title: `§${section.number} ${section.title}`,
    options: section.fields.map((field) => ({
      value: field.id,
      label: field.shapeField ? `${field.label} — shape` : field.label,
    })),
  }));
}
