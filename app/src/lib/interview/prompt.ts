// The first turn of an interview: the studio's procedure, how this run
// differs from it, the live field manifest and the output contract.
// Deterministic for the same specification, context and procedure text.
import { BRIEF_SPEC, type BriefField, type BriefSpec, type FieldKind } from '@/lib/brief';
import skillText from '@/plim-docs/skills/tr-brief/SKILL.md?raw';
import { PROPOSAL_FENCE } from './wire';

/** skills/tr-brief/SKILL.md, compiled in. */
export const TR_BRIEF_SKILL_TEXT: string = skillText;

/** The assembled prompt stays below this; the native side refuses a kickoff over 1 MiB. */
export const MAX_PROMPT_BYTES = 204_800;

export interface InterviewContext {
  readonly cmName: string;
  readonly cmRole: string;
  readonly clientName: string | null;
  readonly projectName: string | null;
  /** YYYY-MM-DD, given by the caller. */
  readonly today: string;
  readonly alreadyFilled?: readonly string[];
}

export interface KindDescription {
  readonly words: string;
  readonly json: string;
}

const RULE = '─'.repeat(56);

export function describeKind(kind: FieldKind): KindDescription {
  switch (kind.kind) {
    case 'text':
      return { words: 'short text', json: 'a string' };
    case 'paragraph':
      return { words: 'long text', json: 'a string (a real paragraph)' };
    case 'url':
      return { words: 'a web address', json: 'a string' };
    case 'email':
      return { words: 'an email address', json: 'a string' };
    case 'date':
      return { words: 'a date', json: 'a string, ISO YYYY-MM-DD' };
    case 'money':
      return { words: 'an amount', json: 'a string, such as "12000 ILS"' };
    case 'boolean':
      return { words: 'a confirmation (only yes completes it)', json: 'true' };
    case 'toggle':
      return {
        words: kind.detailLabel ? `yes / no, and when yes: ${kind.detailLabel}` : 'yes / no',
        json: '{"on": true or false, "detail": "…"} — omit detail when off',
      };
    case 'color':
      return {
        words: `colours (${kind.itemLabel})`,
        json: 'an array of strings, each a hex colour with a leading hash — six hex digits',
      };
    case 'choice':
      return { words: 'choose one', json: 'a string — exactly one of the values below' };
    case 'multichoice':
      return { words: 'choose one or more', json: 'an array of strings — values from the list below' };
    case 'contact':
      return {
        words: 'a person (name · role · how to reach them · hours)',
        json: '{"name": "…", "role": "…", "channel": "…", "hours": "…"} — name and channel required',
      };
    case 'composite':
      return {
        words: `several answers at once: ${kind.parts.map((part) => part.label).join(' · ')}`,
        json: textObject(kind.parts.map((part) => part.key)),
      };
    case 'list':
      return { words: `a list (${kind.itemLabel})`, json: 'an array of strings' };
    case 'table':
      return {
        words: `a table: ${kind.columns.map((column) => column.label).join(' · ')}`,
        json: `an array of rows, each ${textObject(kind.columns.map((column) => column.key))}`,
      };
    case 'assetRow':
      return { words: 'an asset status', json: 'goes in "assets", not "values" — see the asset rule below' };
  }
}

function textObject(keys: readonly string[]): string {
  return `{${keys.map((key) => `"${key}": "…"`).join(', ')}}`;
}

function requirement(field: BriefField): string {
  if (field.req === 'R') return 'REQUIRED';
  if (field.req === 'O') return 'optional';
  return field.whenLabel ? `CONDITIONAL — ask when: ${field.whenLabel}` : 'CONDITIONAL';
}

function choices(kind: FieldKind): readonly { value: string; label: string }[] {
  if (kind.kind === 'choice' || kind.kind === 'multichoice') return kind.options;
  if (kind.kind === 'toggle') return kind.detailOptions ?? [];
  return [];
}

export function renderField(field: BriefField): string {
  const kind = describeKind(field.kind);
  const lines = [`- ${field.id} · ${kind.words} · ${requirement(field)}`, `  ask: ${field.label}`];
  const hint = field.hint?.trim();
  if (hint) lines.push(`  hint: ${hint}`);
  lines.push(`  filled means: ${field.filledMeans}`);
  const options = choices(field.kind);
  if (options.length > 0) lines.push(`  values: ${options.map((o) => `${o.value} (${o.label})`).join(' | ')}`);
  lines.push(`  json: ${kind.json}`);
  if (field.acceptsNothingFurther) lines.push('  note: the typed words "Nothing further" are a complete answer here.');
  return lines.join('\n');
}

export function renderFieldManifest(spec: BriefSpec = BRIEF_SPEC): string {
  return spec
    .map((section) =>
      [`### §${section.number} · ${section.title}`, section.blurb, ...section.fields.map(renderField)].join('\n'),
    )
    .join('\n\n');
}

function banner(heading: string, body: string): string {
  return `${RULE}\n${heading}\n${RULE}\n\n${body}`;
}

const HOW_THIS_RUN_DIFFERS = [
  'This run is not the skill’s usual setup. You are running inside the Tolvaran Plim desktop app, in no repository and no folder, and you have no tools at all: you cannot read or write a file, run a command, open a link or search anything.',
  'So do not copy the brief template, do not write BRIEF.md, do not try to resolve the repository and do not open the brief standard: the field manifest below is the specification this app is running, and it is the only one that counts here.',
  'The skill’s hard rules still bind: you contact nobody, you write nothing, you sign nothing and you invent no client fact.',
  'The Client Manager types into a chat box. Keep every turn short: one section at a time, and one question at a time inside a compound answer (a contact, a composite row, a table row).',
  'Begin every section with the marker [section:N] on its own line, N being the number of the section you are about to ask about (1 to 10). That marker is the only formatting instruction: the app reads it to show progress, and shows everything else you write as plain text.',
].join('\n\n');

const OUTPUT_CONTRACT = [
  'Interview first. Only when every REQUIRED field, and every CONDITIONAL field whose trigger is on, has a real answer (or a dated entry in the §11 register), output exactly one fenced block: three backticks followed by the info string ' +
    PROPOSAL_FENCE +
    ', then a JSON object, then three backticks. The object has three members:',
  '- "values": each manifest field id to its value, in that field’s json shape;',
  '- "assets": each §6 field id to its asset status;',
  '- "tbd": the §11 register, a list of {"item": "…", "owner": "…", "due_date": "YYYY-MM-DD", "cm_initials": "…"}.',
  'These rules bind:',
  '1. One block, emitted once, when the interview is done. If the Client Manager corrects something afterwards, emit one corrected block in full; the last block is the one the app reads.',
  '2. Keys are manifest field ids, spelled exactly as listed; any other key is dropped. A field you did not ask about is left out, not filled with a guess.',
  '3. Every §6 row goes in "assets" with exactly one of three shapes: {"status": "attached"}; {"status": "to-come", "due_date": "YYYY-MM-DD", "owner": "…"}; {"status": "build-without", "cm_initials": "…"}. There is no fourth option, and no blank.',
  '4. "tbd" is the §11 register: every item has an owner, a date and the CM’s initials. An empty list is allowed; an undated item is not.',
  '5. No invented client fact. A number nobody has confirmed is a "tbd" entry; a field nobody answered is absent.',
  '6. JSON only inside the fence: no comments, no trailing commas, nothing else between the backticks.',
  'After the block, write one short paragraph for the Client Manager: what was filled, what is still open, and what the lint is likely to say.',
].join('\n');

const BEGIN =
  'Begin now: write the marker [section:1] on its own line and open §1 of the interview with its first question.';

export function buildInterviewPrompt(context: InterviewContext, spec: BriefSpec = BRIEF_SPEC): string {
  const contextLines = [
    `- The person you are interviewing: ${context.cmName} (${context.cmRole}).`,
    `- Client: ${context.clientName ?? 'not named on the project row yet — ask.'}`,
    `- Project: ${context.projectName ?? 'not named yet — ask.'}`,
    `- Today: ${context.today}.`,
  ];
  if (context.alreadyFilled && context.alreadyFilled.length > 0) {
    contextLines.push(
      `- Already answered in the editor, so do not re-ask unless the CM raises them: ${context.alreadyFilled.join(', ')}.`,
    );
  }
  return [
    'You are running the **Tolvaran brief interview** (Stage 1) inside the Tolvaran Plim desktop app.',
    '',
    contextLines.join('\n'),
    '',
    banner('THE LAW — skills/tr-brief/SKILL.md, verbatim. Follow it.', TR_BRIEF_SKILL_TEXT.trim()),
    '',
    banner('HOW THIS RUN DIFFERS FROM THE SKILL\'S OWN SETUP', HOW_THIS_RUN_DIFFERS),
    '',
    banner('THE FIELDS — the live spec this app is running', renderFieldManifest(spec)),
    '',
    banner('THE OUTPUT CONTRACT', OUTPUT_CONTRACT),
    '',
    BEGIN,
  ].join('\n');
}
