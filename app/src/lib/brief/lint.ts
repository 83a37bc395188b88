import { isUnfilled } from './data';
import { fieldDomId } from './domIds';
import { ASSET_FIELD_IDS } from './ids';
import { asList, asString, asTable, getValue } from './readers';
import { BRIEF_SPEC, findField, findSection, getField, isFieldRequired } from './spec';
import type { BriefData, BriefField, BriefSpec, SectionId } from './types';

export type RuleId = 'R1' | 'R2' | 'R3' | 'R4' | 'R5' | 'R6' | 'R7' | 'R8' | 'R9';
export type Verdict = 'PASS' | 'FAIL';

/** Stored as JSON in brief and interview rows: these fields are a stored format. */
export interface LintFinding {
  readonly ruleId: RuleId;
  readonly section: SectionId;
  readonly fieldId?: string;
  readonly message: string;
  readonly ask?: string;
}

export interface LintRule {
  readonly id: RuleId;
  readonly title: string;
  readonly specRef: string;
  readonly enforcement: 'data' | 'behavioral';
  readonly run: (data: BriefData, spec: BriefSpec) => LintFinding[];
}

export interface LintResult {
  readonly verdict: Verdict;
  readonly findings: readonly LintFinding[];
  readonly ruleIds: readonly RuleId[];
}

declare const passing: unique symbol;
/** A result known to be PASS; the only kind the sign-off builder accepts. */
export type PassingLintResult = LintResult & { readonly verdict: 'PASS'; readonly [passing]: true };

const RULE_REF = 'docs/12-brief-standard.md §12';
const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;

function isIsoDate(text: unknown): boolean {
  return typeof text === 'string' && ISO_DATE.test(text.trim());
}

function isBlank(text: unknown): boolean {
  return typeof text !== 'string' || text.trim() === '';
}

function rowMessage(field: BriefField, reason: string): string {
  return `§${field.section} ${field.label} — ${reason}`;
}

function fieldsOf(spec: BriefSpec): BriefField[] {
  return spec.flatMap((section) => section.fields);
}

// R1 owns R rows; R2 owns triggered C rows, so the rule id tells the Client
// Manager whether to look at an answer or at a trigger.
function ruleR1(data: BriefData, spec: BriefSpec): LintFinding[] {
  return fieldsOf(spec)
    .filter(
      (field) =>
        field.req === 'R' &&
        field.kind.kind !== 'assetRow' &&
        field.id !== 'deal_breakers.hard_nos' &&
        isUnfilled(field, getValue(data, field.id)),
    )
    .map((field) => ({
      ruleId: 'R1',
      section: field.section,
      fieldId: field.id,
      message: rowMessage(field, `not filled. ${field.filledMeans}`),
      ask: field.filledMeans,
    }));
}

function ruleR2(data: BriefData, spec: BriefSpec): LintFinding[] {
  return fieldsOf(spec)
    .filter(
      (field) =>
        field.req === 'C' &&
        field.kind.kind !== 'assetRow' &&
        isFieldRequired(field, data) &&
        isUnfilled(field, getValue(data, field.id)),
    )
    .map((field) => ({
      ruleId: 'R2',
      section: field.section,
      fieldId: field.id,
      message: rowMessage(field, field.whenLabel ?? 'required because its trigger is on'),
      ask: field.filledMeans,
    }));
}

/** Every string inside a value, in member order; booleans contribute nothing. */
function stringsIn(value: unknown): string[] {
  if (typeof value === 'string') return [value];
  if (Array.isArray(value)) return value.flatMap((item) => stringsIn(item));
  if (typeof value === 'object' && value !== null) {
    return Object.values(value).filter((member): member is string => typeof member === 'string');
  }
  return [];
}

const TBD_WORD = /\btbd\b/i;

function ruleR3(data: BriefData, spec: BriefSpec): LintFinding[] {
  const findings: LintFinding[] = [];
  const register = (message: string, ask?: string): void => {
    findings.push({ ruleId: 'R3', section: 10, message, ...(ask !== undefined ? { ask } : {}) });
  };

  data.tbd.forEach((entry, index) => {
    const n = index + 1;
    const name = isBlank(entry.item) ? `row ${n}` : entry.item;
    if (isBlank(entry.item)) register(`§11 TBD register — row ${n} names nothing. Say what is missing.`);
    if (isBlank(entry.owner)) {
      register(`§11 TBD register — "${name}" has no owner. Who is getting it?`, 'Who is getting it?');
    }
    if (!isIsoDate(entry.due_date)) {
      register(
        `§11 TBD register — "${name}" has no date. A TBD with no date is a FAIL.`,
        '"They\'ll get back to me" is not a date. Ask when, and write that day down.',
      );
    }
    if (isBlank(entry.cm_initials)) register(`§11 TBD register — "${name}" carries no CM initials.`);
  });

  const deadline = asString(getValue(data, 'commercial.deadline_date'))?.trim();
  if (deadline !== undefined && ISO_DATE.test(deadline)) {
    for (const entry of data.tbd) {
      const due = typeof entry.due_date === 'string' ? entry.due_date.trim() : '';
      // ISO dates order correctly as text.
      if (ISO_DATE.test(due) && due > deadline) {
        register(
          `§11 TBD register — "${entry.item}" is dated ${due}, after the ${deadline} deadline. A TBD dated after the deadline is a FAIL.`,
        );
      }
    }
  }

  for (const field of fieldsOf(spec)) {
    if (stringsIn(getValue(data, field.id)).some((text) => TBD_WORD.test(text))) {
      findings.push({
        ruleId: 'R3',
        section: field.section,
        fieldId: field.id,
        message: rowMessage(
          field,
          'says "TBD". TBD is legal only in the §11 register, with an owner, a date and CM initials.',
        ),
      });
    }
  }
  return findings;
}

function ruleR4(data: BriefData, spec: BriefSpec): LintFinding[] {
  const fields = new Map(fieldsOf(spec).map((field) => [field.id as string, field]));
  const findings: LintFinding[] = [];
  for (const id of ASSET_FIELD_IDS) {
    const field = fields.get(id);
    // Rows whose trigger is off are not judged, even when they carry a status.
    if (!field || !isFieldRequired(field, data)) continue;
    const entry = data.assets[id] as { status?: unknown; due_date?: unknown; owner?: unknown; cm_initials?: unknown } | undefined;
    const finding = (reason: string, ask?: string): void => {
      findings.push({
        ruleId: 'R4',
        section: field.section,
        fieldId: field.id,
        message: rowMessage(field, reason),
        ...(ask !== undefined ? { ask } : {}),
      });
    };
    if (!entry) {
      finding(
        'no status. Attached, coming by a date, or build without?',
        '"They\'ll send it later" is not a status. Ask: "which day?"',
      );
    } else if (entry.status === 'attached') {
      continue;
    } else if (entry.status === 'to-come') {
      const missing = [
        ...(isIsoDate(entry.due_date) ? [] : ['a date']),
        ...(isBlank(entry.owner) ? ['an owner'] : []),
      ];
      if (missing.length > 0) {
        finding(
          `marked to-come without ${missing.join(' and ')}. to-come needs a date and an owner.`,
          'Which day, and who is sending it?',
        );
      }
    } else if (entry.status === 'build-without') {
      if (isBlank(entry.cm_initials)) {
        finding(
          'marked build-without with no CM initials. It is an accepted loss, not a gap — initial it.',
        );
      }
    } else {
      finding('carries an unrecognised status. There is no fourth option.');
    }
  }
  return findings;
}

const MULTI_LANGUAGE_MARKER = /\b(?:bilingual|multilingual|both|all)\b|[,/+&]| and | plus | و | ו /i;

function ruleR5(data: BriefData): LintFinding[] {
  const value = asString(getValue(data, 'audience.default_locale'))?.trim() ?? '';
  if (value === '' || !MULTI_LANGUAGE_MARKER.test(value)) return [];
  const field = getField('audience.default_locale');
  return [
    {
      ruleId: 'R5',
      section: field.section,
      fieldId: field.id,
      message: rowMessage(field, `"${value}" is not one language. Write ONE language here.`),
      ask: 'Which single language does a visitor see when they type the domain with nothing after it?',
    },
  ];
}

function languageKey(name: string): string {
  return name.trim().toLowerCase().replace(/\s+/g, ' ');
}

function ruleR6(data: BriefData): LintFinding[] {
  const covered = new Set(
    (asTable(getValue(data, 'content.who_writes_per_language')) ?? [])
      .filter((writerRow) => !isBlank(writerRow.writer) && !isBlank(writerRow.by_when))
      .map((writerRow) => (typeof writerRow.language === 'string' ? languageKey(writerRow.language) : ''))
      .filter((key) => key !== ''),
  );
  return (asList(getValue(data, 'audience.languages')) ?? [])
    .map((language) => language.trim())
    .filter((language) => language !== '' && !covered.has(languageKey(language)))
    .map((language) => ({
      ruleId: 'R6',
      section: 7,
      fieldId: 'content.who_writes_per_language',
      message: `§7 Who writes the words — "${language}" is a language in §3 with no writer and date. Every language needs one.`,
      ask: 'Who writes it — the client, Tolvaran, or their old site — and by when?',
    }));
}

function ruleR7(data: BriefData): LintFinding[] {
  const entries = asList(getValue(data, 'deal_breakers.hard_nos')) ?? [];
  if (entries.some((entry) => entry.trim() !== '')) return [];
  return [
    {
      ruleId: 'R7',
      section: 10,
      fieldId: 'deal_breakers.hard_nos',
      message:
        '§10 Deal-breakers — blank. A blank deal-breakers section is a FAIL, not an empty set. "None" must be typed.',
      ask: 'Is there anything that would make you unhappy to see on your site?',
    },
  ];
}

function ruleR8(data: BriefData): LintFinding[] {
  const block = data.signOff;
  if (block === null) {
    return [
      {
        ruleId: 'R8',
        section: 10,
        message: '§12 Sign-off — empty. The block needs a CM name, a date and a brief version.',
      },
    ];
  }
  const missing = [
    ...(isBlank(block.cm_name) ? ['CM name'] : []),
    ...(isIsoDate(block.date) ? [] : ['date']),
    ...(isBlank(block.brief_version) ? ['brief version'] : []),
  ];
  return missing.length === 0
    ? []
    : [{ ruleId: 'R8', section: 10, message: `§12 Sign-off — incomplete: ${missing.join(', ')} missing.` }];
}

export const LINT_RULES: readonly LintRule[] = [
  { id: 'R1', title: 'No unfilled required field.', specRef: RULE_REF, enforcement: 'data', run: ruleR1 },
  {
    id: 'R2',
    title: 'Conditional fields whose trigger is on are required fields.',
    specRef: RULE_REF,
    enforcement: 'data',
    run: ruleR2,
  },
  {
    id: 'R3',
    title: `"TBD" is legal only in the TBD register, with an owner, a date, and the CM's initials.`,
    specRef: RULE_REF,
    enforcement: 'data',
    run: ruleR3,
  },
  {
    id: 'R4',
    title: 'Every asset row carries exactly one status.',
    specRef: RULE_REF,
    enforcement: 'data',
    run: ruleR4,
  },
  {
    id: 'R5',
    title: 'The language the site opens in names exactly one language.',
    specRef: RULE_REF,
    enforcement: 'data',
    run: ruleR5,
  },
  {
    id: 'R6',
    title: 'Every language in §3 has a writer and a date in §7.',
    specRef: RULE_REF,
    enforcement: 'data',
    run: ruleR6,
  },
  { id: 'R7', title: 'Deal-breakers is non-empty', specRef: RULE_REF, enforcement: 'data', run: ruleR7 },
  {
    id: 'R8',
    title: 'Sign-off block complete: CM name, date, brief version.',
    specRef: RULE_REF,
    enforcement: 'data',
    run: ruleR8,
  },
  {
    // Enforced where briefs are signed, stored and exported, never by a finding;
    // it stays in the list so the rules number nine.
    id: 'R9',
    title: 'tr-brief refuses to emit or sign a FAILing brief.',
    specRef: RULE_REF,
    enforcement: 'behavioral',
    run: () => [],
  },
];

/** Runs the nine rules in order; PASS exactly when nothing was found. */
export function runLint(data: BriefData, spec: BriefSpec = BRIEF_SPEC): LintResult {
  const findings: LintFinding[] = [];
  const ruleIds: RuleId[] = [];
  for (const rule of LINT_RULES) {
    const found = rule.run(data, spec);
    if (found.length > 0) {
      findings.push(...found);
      ruleIds.push(rule.id);
    }
  }
  return { verdict: findings.length === 0 ? 'PASS' : 'FAIL', findings, ruleIds };
}

export const lintBrief = runLint;

export function isPassing(result: LintResult): result is PassingLintResult {
  return result.verdict === 'PASS' && result.findings.length === 0;
}

// ---------------------------------------------------------------------------
// The lint panel's model
// ---------------------------------------------------------------------------

/** The rule that signing itself clears. */
export const SIGN_OFF_RULE: RuleId = 'R8';

export interface FindingTarget {
  readonly section: SectionId;
  readonly fieldId?: string;
  readonly domId?: string;
  readonly label: string;
}

export interface LintGroupItem {
  readonly finding: LintFinding;
  readonly target: FindingTarget;
  readonly detail: string;
}

export interface LintGroup {
  readonly ruleId: RuleId;
  readonly title: string;
  readonly specRef: string;
  readonly items: readonly LintGroupItem[];
}

export interface GroupedLint {
  readonly answers: readonly LintGroup[];
  readonly signOff: LintGroup | null;
  readonly answerCount: number;
}

export type LintStance = 'pass' | 'ready-to-sign' | 'incomplete';

export interface LintHeadline {
  readonly stance: LintStance;
  readonly title: string;
  readonly body: string;
}

/** Where a finding leads. Never throws, whatever a stored finding carries. */
export function findingTarget(finding: LintFinding): FindingTarget {
  const field = typeof finding.fieldId === 'string' ? findField(finding.fieldId) : undefined;
  if (field) {
    return { section: field.section, fieldId: field.id, domId: fieldDomId(field.id), label: field.label };
  }
  const section = findSection(finding.section);
  return {
    section: finding.section,
    label: section ? section.title : `Section ${String(finding.section)}`,
  };
}

function detailOf(message: string): string {
  const at = message.indexOf(' — ');
  return at < 0 ? message : message.slice(at + ' — '.length);
}

export function groupFindings(live: LintResult): GroupedLint {
  const groups: LintGroup[] = [];
  for (const rule of LINT_RULES) {
    const items = live.findings
      .filter((finding) => finding.ruleId === rule.id)
      .map((finding) => ({ finding, target: findingTarget(finding), detail: detailOf(finding.message) }));
    if (items.length > 0) groups.push({ ruleId: rule.id, title: rule.title, specRef: rule.specRef, items });
  }
  const answers = groups.filter((group) => group.ruleId !== SIGN_OFF_RULE);
  return {
    answers,
    signOff: groups.find((group) => group.ruleId === SIGN_OFF_RULE) ?? null,
    answerCount: answers.reduce((sum, group) => sum + group.items.length, 0),
  };
}

/** Every finding is a sign-off finding (also true for a PASS); the Sign button is gated on this. */
export function answersComplete(live: LintResult): boolean {
  return live.findings.every((finding) => finding.ruleId === SIGN_OFF_RULE);
}

export function lintStance(live: LintResult): LintStance {
  if (live.verdict === 'PASS') return 'pass';
  return answersComplete(live) ? 'ready-to-sign' : 'incomplete';
}

export function lintHeadline(live: LintResult): LintHeadline {
  const stance = lintStance(live);
  if (stance === 'pass') {
    return {
      stance,
      title: 'Clean',
      body: 'Every rule in docs/12 §12 is satisfied — including the sign-off block.',
    };
  }
  if (stance === 'ready-to-sign') {
    return {
      stance,
      title: 'Every answer is in',
      body: 'The only finding left is the sign-off block, and signing is what writes it.',
    };
  }
  const n = live.findings.length;
  return {
    stance,
    title: `${n} ${n === 1 ? 'finding' : 'findings'}`,
    body: 'Each one names the field it is about. Selecting it opens that section and puts the cursor in the answer.',
  };
}

// ---------------------------------------------------------------------------
// Click-through from a finding to its answer
// ---------------------------------------------------------------------------

/** The editor's section cursor; it flushes pending edits as it moves. */
export type GotoSection = (section: SectionId) => void | Promise<void>;

const FOCUSABLE = 'input, textarea, select, button, [href], [tabindex]:not([tabindex="-1"])';

function nextPaint(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => resolve());
    else setTimeout(resolve, 0);
  });
}

/** Focuses a row's control (or the first control of a multi-control row); best effort. */
export function focusField(domId: string): boolean {
  if (typeof document === 'undefined') return false;
  let element: HTMLElement | null = document.getElementById(domId);
  if (!element) {
    element =
      Array.from(document.querySelectorAll<HTMLElement>('input, textarea, select, button')).find((candidate) =>
        candidate.id.startsWith(`${domId}--`),
      ) ?? null;
  }
  if (!element) return false;
  element.scrollIntoView?.({ block: 'center', behavior: 'smooth' });
  const target = element.matches(FOCUSABLE) ? element : element.querySelector<HTMLElement>(FOCUSABLE);
  if (!target) return false;
  target.focus({ preventScroll: true });
  return document.activeElement === target;
}

/**
 * Opens the finding's section, then, once it has painted, focuses its answer.
 * Opening the right section is the contract; the answer says whether
 * something took focus.
 */
export async function focusFinding(target: FindingTarget, goto: GotoSection): Promise<boolean> {
  await goto(target.section);
  if (target.domId === undefined) return false;
  await nextPaint();
  await nextPaint();
  return focusField(target.domId);
}
