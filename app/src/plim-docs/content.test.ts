// @vitest-environment node
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { BRIEF_SPEC, DOCS_12_SHA256, SPEC_VERSION } from '@/lib/brief';
import { bundledEntries, resolveLibraryHref } from '@/lib/library';
import { renderSpecSections } from './briefStandardSections';
import manifest from './manifest.json';

const DOCS = join(__dirname, 'docs');
const DOCS12 = join(DOCS, '12-brief-standard.md');
const read = (name: string) => readFileSync(join(DOCS, name), 'utf8');
const headings = (text: string, depth: number) =>
  text
    .split('\n')
    .filter((line) => line.startsWith(`${'#'.repeat(depth)} `))
    .map((line) => line.slice(depth + 1).trim());

describe('the built-in handbook', () => {
  it('holds the fifteen documents, and the manifest counts them', () => {
    const names = readdirSync(DOCS).sort();
    expect(names).toEqual([
      '00-start-here.md',
      '01-build-workflow.md',
      '02-stack.md',
      '03-repo-structure.md',
      '04-design-motion.md',
      '05-arabic-rtl.md',
      '06-payments-icount.md',
      '06-payments-payplus.md',
      '07-supabase-backend.md',
      '08-prelaunch-hardening.md',
      '09-anti-patterns.md',
      '10-legal-compliance.md',
      '11-pipeline.md',
      '12-brief-standard.md',
      '13-field-guide.md',
    ]);
    const bytes = names.reduce((sum, name) => sum + readFileSync(join(DOCS, name)).length, 0);
    const skill = readFileSync(join(__dirname, 'skills/tr-brief/SKILL.md')).length;
    expect(manifest).toMatchObject({ fileCount: 15, bytes, skillCount: 1, skillBytes: skill });
    expect(bundledEntries.map((e) => e.path)).toEqual(names.map((n) => `docs/${n}`));
  });

  it('resolves every relative link to a document of the bundle, and the start links every other', () => {
    const paths = new Set(bundledEntries.map((e) => e.path));
    const fromStart = new Set<string>();
    for (const entry of bundledEntries) {
      for (const [, href] of entry.text.matchAll(/\]\(([^)\s]+)\)/g)) {
        const link = resolveLibraryHref(href!, entry.path);
        if (link.kind === 'external' || link.kind === 'anchor') continue;
        expect(link.kind, `${entry.path}: ${href}`).toBe('doc');
        if (link.kind === 'doc') {
          expect(paths.has(link.path), `${entry.path}: ${href}`).toBe(true);
          if (entry.path === 'docs/00-start-here.md') fromStart.add(link.path);
        }
      }
    }
    expect([...fromStart].sort()).toEqual([...paths].filter((p) => p !== 'docs/00-start-here.md').sort());
  });

  it('pins its own line endings', () => {
    for (const entry of bundledEntries) expect(entry.text.includes('\r'), entry.path).toBe(false);
  });
});

describe('docs/12, the brief standard', () => {
  const doc = readFileSync(DOCS12, 'utf8');

  it('is the revision the questionnaire stamps on every brief', () => {
    expect(createHash('sha256').update(readFileSync(DOCS12)).digest('hex')).toBe(DOCS_12_SHA256);
    expect(doc).toContain(`Version ${SPEC_VERSION}.`);
  });

  it('has thirteen numbered sections, the ten of the questionnaire first', () => {
    const numbered = headings(doc, 2);
    expect(numbered).toEqual([
      ...BRIEF_SPEC.map((s) => `${s.number}. ${s.title}`),
      '11. TBD register and sign-off',
      '12. Lint rules',
      '13. Amendments',
    ]);
  });

  it('writes §1–§10 out of the questionnaire, every field id in its own section', () => {
    const start = doc.indexOf('## 1. ');
    const end = doc.indexOf('## 11. ');
    const generated = renderSpecSections();
    if (process.env.UPDATE_PLIM_DOCS === '1') {
      writeFileSync(DOCS12, `${doc.slice(0, start)}${generated}\n\n${doc.slice(end)}`);
      return;
    }
    expect(doc.slice(start, end)).toBe(`${generated}\n\n`);
    for (const section of BRIEF_SPEC) {
      const from = doc.indexOf(`## ${section.number}. `);
      const to = doc.indexOf(`## ${section.number + 1}. `);
      for (const field of section.fields) expect(doc.slice(from, to)).toContain(`\`${field.id}\``);
    }
  });

  it('states the nine rules of §12', () => {
    const rules = doc.slice(doc.indexOf('## 12. '), doc.indexOf('## 13. '));
    for (let n = 1; n <= 9; n++) expect(rules).toContain(`**R${n}.**`);
  });
});

describe('the documents the app quotes', () => {
  it('docs/13 holds the four days, the Client Manager’s first', () => {
    expect(headings(read('13-field-guide.md'), 2)).toEqual([
      'The Client Manager’s day',
      'The developer’s day',
      'The Release Manager’s day',
      'The owner’s day',
    ]);
  });

  it('docs/08 holds the secrets standard and the launch order', () => {
    const doc = read('08-prelaunch-hardening.md');
    expect(headings(doc, 2)).toEqual(expect.arrayContaining(['Secrets & env', 'The secret-rotation standard']));
    expect(doc).toContain('wipe test data → rotate → deploy → test payment → go live');
  });

  it('docs/11 holds the rules its sections are cited for', () => {
    const doc = read('11-pipeline.md');
    const section = (n: number) => doc.slice(doc.indexOf(`## ${n}. `), doc.indexOf(`## ${n + 1}. `));
    expect(section(2)).toMatch(/Stage 1 belongs to the Client Manager/);
    expect(section(2)).toMatch(/A bounce's reason is a brief defect/);
    expect(section(3)).toMatch(/A missing internal test bounces/);
    expect(section(3)).toMatch(/A ticked box with no command, output or date is hollow/);
    expect(section(4)).toMatch(/An instruction that is not in a brief version does not exist/);
  });

  it('the interview skill has its front matter, title and six sections', () => {
    const skill = readFileSync(join(__dirname, 'skills/tr-brief/SKILL.md'), 'utf8');
    expect(skill).toMatch(/^---\nname: tr-brief\ndescription: .+\n---\n/);
    expect(headings(skill, 1)).toEqual(['Tolvaran brief intake (Stage 1)']);
    expect(headings(skill, 2)).toEqual([
      'Sequence',
      'How to ask',
      'Push back — vague is not filled',
      'The lint — binary',
      'Amendments',
      'Hard rules',
    ]);
  });
});
