// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { BRIEF_SPEC, getField, type FieldKind } from '@/lib/brief';
import { MAX_PROMPT_BYTES, TR_BRIEF_SKILL_TEXT, buildInterviewPrompt, describeKind, renderField, renderFieldManifest, type InterviewContext } from './prompt';

const CONTEXT: InterviewContext = {
  cmName: 'Rana Kadosh',
  cmRole: 'cm',
  clientName: 'Kettle & Crumb',
  projectName: 'Kettle & Crumb website',
  today: '2026-12-15',
};
const RULE = '─'.repeat(56);

describe('the kickoff', () => {
  it('opens with the line and the context block, and is the same every time', () => {
    const prompt = buildInterviewPrompt(CONTEXT);
    expect(prompt.split('\n').slice(0, 7)).toEqual([
      'You are running the **Tolvaran brief interview** (Stage 1) inside the Tolvaran Plim desktop app.',
      '',
      '- The person you are interviewing: Rana Kadosh (cm).',
      '- Client: Kettle & Crumb',
      '- Project: Kettle & Crumb website',
      '- Today: 2026-12-15.',
      '',
    ]);
    expect(buildInterviewPrompt(CONTEXT)).toBe(prompt);
    expect(new TextEncoder().encode(prompt).length).toBeLessThan(MAX_PROMPT_BYTES);
  });

  it('asks for the names it lacks and lists what is already answered', () => {
    const prompt = buildInterviewPrompt({ ...CONTEXT, clientName: null, projectName: null, alreadyFilled: ['client.approver', 'commercial.build_tier'] });
    expect(prompt).toContain('\n- Client: not named on the project row yet — ask.\n- Project: not named yet — ask.\n');
    expect(prompt).toContain(
      '- Already answered in the editor, so do not re-ask unless the CM raises them: client.approver, commercial.build_tier.',
    );
    expect(buildInterviewPrompt({ ...CONTEXT, alreadyFilled: [] })).not.toContain('Already answered');
  });

  it('holds the four banners in order, the procedure verbatim and the manifest', () => {
    const prompt = buildInterviewPrompt(CONTEXT);
    const headings = [
      'THE LAW — skills/tr-brief/SKILL.md, verbatim. Follow it.',
      "HOW THIS RUN DIFFERS FROM THE SKILL'S OWN SETUP",
      'THE FIELDS — the live spec this app is running',
      'THE OUTPUT CONTRACT',
    ];
    let from = 0;
    for (const heading of headings) {
      const at = prompt.indexOf(`\n${RULE}\n${heading}\n${RULE}\n\n`, from);
      expect(at, heading).toBeGreaterThan(from);
      from = at;
    }
    expect(prompt).toContain(`Follow it.\n${RULE}\n\n${TR_BRIEF_SKILL_TEXT.trim()}\n\n${RULE}`);
    expect(prompt).toContain(renderFieldManifest());
    expect(prompt).toContain('tolvaran-brief-json');
    expect(prompt.trimEnd().endsWith('[section:1] on its own line and open §1 of the interview with its first question.')).toBe(true);
  });

  it('carries the studio procedure with its title and six sections', () => {
    expect(TR_BRIEF_SKILL_TEXT.startsWith('---\nname: tr-brief\ndescription: ')).toBe(true);
    expect(TR_BRIEF_SKILL_TEXT).toContain('\n# Tolvaran brief intake (Stage 1)\n');
    const sections = [...TR_BRIEF_SKILL_TEXT.matchAll(/^## (.+)$/gm)].map((match) => match[1]);
    expect(sections).toEqual(['Sequence', 'How to ask', 'Push back — vague is not filled', 'The lint — binary', 'Amendments', 'Hard rules']);
  });
});

describe('the field manifest', () => {
  it('renders the deadline date as a conditional date with its trigger', () => {
    expect(renderField(getField('commercial.deadline_date')).split('\n')).toEqual([
      '- commercial.deadline_date · a date · CONDITIONAL — ask when: required because §2 says there is a deadline',
      '  ask: The date',
      `  filled means: ${getField('commercial.deadline_date').filledMeans}`,
      '  json: a string, ISO YYYY-MM-DD',
    ]);
  });

  it('lists choices, hints and the nothing-further note where a row has them', () => {
    const tier = renderField(getField('commercial.build_tier'));
    expect(tier).toMatch(/^- commercial\.build_tier · choose one · REQUIRED\n {2}ask: How is this priced\?\n/);
    expect(tier).toMatch(/\n {2}values: \S+ \(.+\)( \| \S+ \(.+\))+\n {2}json: a string — exactly one of the values below$/);
    expect(renderField(getField('scope.not_covered'))).toContain('\n  note: the typed words "Nothing further" are a complete answer here.');
    expect(renderField(getField('client.competitors_admired')).split('\n')[0]).toBe(
      '- client.competitors_admired · a list (Link) · optional',
    );
  });

  it('has one header per section, a blurb under it, and a block per field', () => {
    const manifest = renderFieldManifest();
    const sections = manifest.split('\n\n');
    expect(sections).toHaveLength(BRIEF_SPEC.length);
    sections.forEach((text, index) => {
      const section = BRIEF_SPEC[index];
      const lines = text.split('\n');
      expect(lines[0]).toBe(`### §${section.number} · ${section.title}`);
      expect(lines[1]).toBe(section.blurb);
      expect(lines.filter((line) => line.startsWith('- '))).toHaveLength(section.fields.length);
    });
  });

  it.each<[FieldKind, string, string]>([
    [{ kind: 'money' }, 'an amount', 'a string, such as "12000 ILS"'],
    [{ kind: 'toggle' }, 'yes / no', '{"on": true or false, "detail": "…"} — omit detail when off'],
    [{ kind: 'toggle', detailLabel: 'Which links' }, 'yes / no, and when yes: Which links', '{"on": true or false, "detail": "…"} — omit detail when off'],
    [
      { kind: 'table', columns: [{ key: 'language', label: 'Language' }, { key: 'writer', label: 'Writer' }] },
      'a table: Language · Writer',
      'an array of rows, each {"language": "…", "writer": "…"}',
    ],
    [
      { kind: 'composite', parts: [{ key: 'legal_name', label: 'Legal', kind: 'text' }, { key: 'trading_name', label: 'Trading', kind: 'text' }] },
      'several answers at once: Legal · Trading',
      '{"legal_name": "…", "trading_name": "…"}',
    ],
    [{ kind: 'assetRow' }, 'an asset status', 'goes in "assets", not "values" — see the asset rule below'],
    [{ kind: 'boolean' }, 'a confirmation (only yes completes it)', 'true'],
  ])('describes %o', (kind, words, shape) => {
    expect(describeKind(kind)).toEqual({ words, json: shape });
  });
});
