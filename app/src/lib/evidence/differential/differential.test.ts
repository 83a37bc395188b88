// @vitest-environment node
// The evidence parsers must keep answering exactly what they answered when
// these answers were recorded: every parser, the kind guess and the reader,
// over the fixtures, the benchmark's inputs and thousands of generated texts.
// Re-record (only for a change of behaviour that is meant):
//   RECORD_EVIDENCE_ANSWERS=1 npx vitest run src/lib/evidence/differential
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { WORK_TEST_CEILING_MS } from '@/test/ceilings';
import internalTestFile from '../fixtures/internal-test.md?raw';
import qaReportFile from '../fixtures/qa-report.md?raw';
import handoffFile from '../fixtures/release-handoff.md?raw';
import type { ParseResult } from '..';
import { answers, ASPECTS, canonical, digest, type Aspect } from './answers';
import { benchFiles, generatedText, hostileFiles, soupText } from './corpus';

const GENERATED = 3000;
const SOUP = 1000;
const FULL_GENERATED = [1, 2, 3, 4, 5, 6];
const FILE = join(__dirname, 'answers.json');
const PARSERS = ['internal_test', 'qa_report', 'release_handoff'] as const;

interface Recorded {
  /** Whole answers of the parsers and the kind guess, for a readable difference. */
  readonly full: Record<string, unknown>;
  /** Per input, one digest per aspect, joined with spaces. */
  readonly digests: Record<string, string>;
}

interface Input {
  readonly name: string;
  readonly text: string;
  readonly aspects: readonly Aspect[];
}

const fixtures: Record<string, string> = {
  'fixture internal-test.md': internalTestFile,
  'fixture qa-report.md': qaReportFile,
  'fixture release-handoff.md': handoffFile,
};

function* corpus(): Generator<Input> {
  for (const [name, text] of Object.entries(fixtures)) yield { name, text, aspects: ASPECTS };
  // The large files are read by the parsers only: the reader's answers on them would be most of the run.
  const large = { ...benchFiles(1_000_000), ...hostileFiles(1_000_000) };
  for (const [name, text] of Object.entries(large)) yield { name: `bench ${name}`, text, aspects: PARSERS };
  for (let seed = 1; seed <= GENERATED; seed += 1) yield { name: `generated ${seed}`, text: generatedText(seed), aspects: ASPECTS };
  for (let seed = 1; seed <= SOUP; seed += 1) yield { name: `soup ${seed}`, text: soupText(seed), aspects: ASPECTS };
}

const fullInputs = (): [string, string][] => [
  ...Object.entries(fixtures),
  ...FULL_GENERATED.map((s): [string, string] => [`generated ${s}`, generatedText(s)]),
];
const fullAnswer = (text: string) => JSON.parse(canonical(answers(text, [...PARSERS, 'kind'])));
const digestsOf = (all: Partial<Record<Aspect, unknown>>, aspects: readonly Aspect[]) =>
  aspects.map((a) => digest(all[a])).join(' ');

if (process.env.RECORD_EVIDENCE_ANSWERS) {
  const recorded: Recorded = {
    full: Object.fromEntries(fullInputs().map(([name, text]) => [name, fullAnswer(text)])),
    digests: Object.fromEntries([...corpus()].map((i) => [i.name, digestsOf(answers(i.text, i.aspects), i.aspects)])),
  };
  writeFileSync(FILE, JSON.stringify(recorded).replace(/","/g, '",\n"') + '\n');
}

describe('evidence answers against the recorded corpus', () => {
  const recorded = existsSync(FILE) ? (JSON.parse(readFileSync(FILE, 'utf8')) as Recorded) : null;

  it('answers the fixtures and a few generated texts exactly as recorded', () => {
    expect(recorded).not.toBeNull();
    for (const [name, text] of fullInputs()) expect(fullAnswer(text), name).toEqual(recorded!.full[name]);
  });

  // The corpus in parts, each with its own generous ceiling, which follows
  // the others': on a busy machine the whole of it can take minutes.
  const reached = new Set<string>();
  const names: string[] = [];
  const parts: [string, (name: string) => boolean][] = [
    ['the fixtures and the benchmark inputs', (n) => n.startsWith('fixture') || n.startsWith('bench')],
    ['the generated texts', (n) => n.startsWith('generated')],
    ['the token soup', (n) => n.startsWith('soup')],
  ];
  for (const [label, inPart] of parts)
    it(`answers ${label} as recorded`, { timeout: WORK_TEST_CEILING_MS }, () => {
      const differences: string[] = [];
      for (const { name, text, aspects } of corpus()) {
        if (!inPart(name)) continue;
        names.push(name);
        const all = answers(text, aspects);
        const want = recorded!.digests[name]?.split(' ') ?? [];
        digestsOf(all, aspects)
          .split(' ')
          .forEach((got, i) => {
            if (got !== want[i]) differences.push(`${name}: ${aspects[i]}`);
          });
        for (const parser of PARSERS) {
          const r = all[parser] as ParseResult<unknown>;
          reached.add(`${parser}:${r.ok ? 'ok' : 'fail'}`);
          for (const p of r.problems) reached.add(`${parser}:${p.code}`);
        }
      }
      expect(differences.slice(0, 20)).toEqual([]);
    });

  it('covers every recorded input, and reaches what the parsers look at', () => {
    expect(names).toEqual(Object.keys(recorded!.digests));
    // A corpus that never reaches a parser's findings would be no check of them.
    expect(PARSERS.filter((p) => reached.has(`${p}:ok`) && reached.has(`${p}:fail`))).toEqual(PARSERS);
    expect(reached.size).toBeGreaterThan(45);
  });
});
