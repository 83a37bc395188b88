// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { generatedText } from './differential/corpus';
import { ruleWords } from './words';
import {
  assignFloor,
  computeDelta,
  describeDelta,
  detectEvidenceKind,
  guard,
  isOpen,
  isPlaceholderRow,
  isDelimiterRow,
  lowerCase,
  isQuietDelta,
  matchFloorKey,
  normaliseGrade,
  normaliseSeverity,
  normaliseStatus,
  normaliseVerdict,
  parseInternalTest,
  parseQaReport,
  parseReleaseHandoff,
  plain,
  readDocument,
  readTick,
  scan,
  sections,
  sortProblems,
  splitRow,
  tables,
  tasks,
  tokens,
  warn,
  note,
  err,
} from '.';

describe('markdown reader', () => {
  it('skips fenced lines for headings and tables', () => {
    const lines = scan('```\n# not a heading\n| a | b |\n|---|---|\n```\n# Real\r\n');
    expect(sections(lines).map((s) => s.title)).toEqual(['Real']);
    expect(tables(lines)).toEqual([]);
  });

  it('keeps ragged rows padded and escaped pipes inside their cell', () => {
    const [t] = tables(scan('| a | b | c |\n|---|:-:|---|\n| x \\| y | z |\n'));
    expect(t!.rows).toEqual([{ cells: ['x | y', 'z', ''], line: 3, ragged: true }]);
    expect(splitRow('| a\\*b | c\\ |')).toEqual(['a\\*b', 'c\\']);
  });

  it('hands a taker the same rows it would keep, and none of a table it passed over', () => {
    for (let seed = 1; seed <= 300; seed += 1) {
      const text = generatedText(seed);
      const kept = tables(scan(text));
      const taken: unknown[] = [];
      let k = 0;
      const doc = readDocument(text, {
        takeTables: (head) => {
          const want = kept[k++]!;
          expect(head).toEqual({ headers: want.headers, line: want.line });
          // Every other table is passed over, so only half the rows arrive.
          if (k % 2 === 0) return null;
          taken.push(...want.rows);
          return (row) => expect(row).toEqual(taken.shift());
        },
      });
      expect([seed, k, taken, doc.tables]).toEqual([seed, kept.length, [], []]);
    }
  });

  it('knows placeholder rows by their words, however their first cell is marked up', () => {
    const cases: [string, boolean][] = [
      ['| Add rows here | |', true],
      ['| add | x |', true],
      ['| Adding | more |', false],
      ['| a**dd** | x |', true],
      ['| Your | row |', true],
      ['| yours | truly |', false],
      ['| Project-specific | row |', true],
      ['| pro | x |', false],
      ['| PAY-1 | BLOCKER |', false],
      ['| p<!-- x -->roject-specific | |', false],
      ['| (add rows here) | |', true],
      ['| Notes | add a row here |', true],
      ['| 12 | … |', false],
    ];
    for (const [row, want] of cases) {
      const [t] = tables(scan(`| a | b |\n|---|---|\n${row}\n`));
      expect([row, isPlaceholderRow(t!.rows[0]!)]).toEqual([row, want]);
    }
  });

  it('reads plain text without eating environment names', () => {
    expect(plain('Set `NEXT_PUBLIC_URL` and _this_ <!-- hidden\nacross --> [link](http://x) ![alt](i.png) **done**')).toBe(
      'Set NEXT_PUBLIC_URL and this link alt done',
    );
    expect(plain('an <!-- unclosed comment')).toBe('an <!-- unclosed comment');
    expect(tokens('Tested signed-out sessions, typing and passes')).toEqual(['test', 'sign', 'out', 'session', 'typ', 'and', 'pass']);
  });

  it('lower-cases every character as the engine does, handing back only texts with nothing to change', () => {
    for (let c = 0; c <= 0xffff; c += 1) {
      const text = `a${String.fromCharCode(c)}—`;
      expect(lowerCase(text)).toBe(text.toLowerCase());
    }
  });

  it('tells delimiter rows by their cells as a row is split', () => {
    const cases: [string, boolean][] = [
      ['|---|:-:|', true],
      ['  | :--- | ---: |  ', true],
      ['---', true],
      ['- | -', true],
      ['|---||---|', false],
      ['|---|-x-|', false],
      ['|--\\-|', false],
      ['|---\\|', false],
      ['|', false],
      ['::', false],
      ['|:|', false],
      ['', false],
      ['text', false],
    ];
    for (const [row, delimiter] of cases) expect([row, isDelimiterRow(row)]).toEqual([row, delimiter]);
  });

  it('reads ticks', () => {
    const cases: [string, boolean][] = [
      ['✓', true],
      ['✔', true],
      ['n/a', true],
      ['Yes, both', true],
      ['- [x] done', true],
      ['', false],
      ['no', false],
      ['xylophone', false],
    ];
    for (const [text, want] of cases) expect([text, readTick(text)]).toEqual([text, want]);
  });

  it('keeps a task going over one blank line before an indented line, and ends it at two', () => {
    const [one] = tasks(scan('- [x] build\n\n  npm run build ok\n'));
    expect(one!.detail).toBe('npm run build ok');
    const [two] = tasks(scan('- [x] build\n\n\n  npm run build ok\n'));
    expect(two!.detail).toBe('');
  });
});

describe('hostile input is read in one pass', () => {
  // Each of these took seconds to minutes when a search or a pattern rescanned the text.
  const N = 1_000_000;
  it('reads brackets, underscores and long cells without rescanning', () => {
    const brackets = '['.repeat(N) + '](x';
    expect(plain(brackets)).toBe(brackets);
    const unclosed = '[a](x'.repeat(N / 5);
    expect(plain(unclosed)).toBe(unclosed);
    expect(plain('_a ' + '_'.repeat(N)).length).toBe(N + 1);
    const [t] = tables(scan(`| a | b |\n|---|---|\n${'| cell '.repeat(50_000)}|\n`));
    expect(t!.rows).toEqual([{ cells: ['cell', 'cell'], line: 3, ragged: true }]);
  });

  it('reads white space runs after a keyword without backtracking', () => {
    const branch = parseInternalTest('- [x] build green — npm run build\n\nbranch' + ' '.repeat(N) + '!\n');
    expect(branch.ok && branch.value.branch).toBe(null);
    const run = parseInternalTest('- [x] build green — npm run build\n\n# run' + '\t'.repeat(N) + 'x\n');
    expect(run.ok && run.value.runNumber).toBe(null);
    const claim = parseInternalTest('| ' + 'claim'.repeat(N / 5) + ' | b |\n|---|---|\n| x | y |\n');
    expect(claim.problems.map((p) => p.code)).toEqual(['NO_STRUCTURE']);
    const pack = parseReleaseHandoff('pack version' + ' '.repeat(N) + '!\n');
    expect(pack.problems.map((p) => p.code)).toEqual(['NOT_A_HANDOFF']);
  });

  it('reads a file of short CRLF lines to what its LF copy gives', () => {
    // Nested sections, so each line is part of three sections' bodies. (How
    // long the CRLF copy takes beside the LF one is measured by make bench.)
    const lf = '# Internal test\n## Run 3 — PASS\n### Deploy runbook\n' + 'x\n'.repeat(N / 2);
    const crlf = lf.replaceAll('\n', '\r\n');
    for (const parse of [parseInternalTest, parseQaReport, parseReleaseHandoff] as ((text: string) => unknown)[])
      expect(parse(crlf)).toEqual(parse(lf));
    // Only the return of a CRLF pair goes, and a last line's own; a lone surrogate stays.
    for (const text of ['# h\r\nx\r\r\n\r\ny\r', '# h\r\n## i\ud800\r\n\r\rz\r\n\n# j\r']) {
      const { sections: read } = readDocument(text);
      expect(read).toEqual(sections(scan(text)));
      expect(read.length).toBeGreaterThan(0);
    }
  });
});

describe('one negation rule for every vocabulary', () => {
  it('reads words as runs of letters, digits and apostrophes in any script', () => {
    const byRule = (text: string) => text.toLowerCase().match(/[\p{L}\p{N}'’]+/gu) ?? [];
    const texts = ["Won't fix — not FIXED, préféré Ünïcode ✓ 𝐀𝟏 x\ud800y 日本語 ١٢٣ don’t"];
    // Every character of the basic plane, and a stretch beyond it, between two letters.
    for (let cp = 0; cp < 0x10000; cp += 1) texts.push(`a${String.fromCharCode(cp)}b`);
    for (let cp = 0x1d400; cp < 0x1d800; cp += 1) texts.push(`a ${String.fromCodePoint(cp)}b`);
    for (const text of texts) expect([text, ruleWords(text)]).toEqual([text, byRule(text)]);
  });

  it('counts a rule word only where a word begins with it, unnegated', () => {
    const cases: [string, string][] = [
      ['fixed', 'fixed'],
      ['not fixed', 'open'],
      ['unfixed', 'open'],
      ["won't fix", 'open'],
      ['false positive', 'withdrawn'],
      ['accepted in writing', 'accepted'],
      ['', 'open'],
    ];
    for (const [text, want] of cases) expect([text, normaliseStatus(text)]).toEqual([text, want]);
    expect(normaliseVerdict('NOT PASS')).toBeNull();
    expect(normaliseVerdict('COMPASS')).toBeNull();
    expect(normaliseVerdict('BLOCKED, was PASS')).toBe('BLOCKED');
    expect(normaliseSeverity('BLOCKER, not accepted')).toBe('BLOCKER');
    expect(normaliseSeverity('Accepted-in-writing')).toBe('ACCEPTED-IN-WRITING');
    expect(normaliseGrade('REAL / HOLLOW / STALE / MISSING')).toBe('MISSING');
    expect(normaliseGrade('not REAL')).toBeNull();
    expect([isOpen('closed'), isOpen('never closed'), isOpen('resolving')]).toEqual([false, true, false]);
  });
});

describe('floor matching', () => {
  it('sends the incognito line to auth, and a literal key scores 100', () => {
    expect(matchFloorKey('Auth tested in Incognito')[0]).toEqual({ key: 'auth_incognito', score: 6, confidence: 'strong' });
    expect(matchFloorKey('unit tests logic — see auth incognito')).toEqual([{ key: 'unit_tests_logic', score: 100, confidence: 'exact' }]);
    expect(matchFloorKey('Done: auth-incognito')).toEqual([{ key: 'auth_incognito', score: 100, confidence: 'exact' }]);
  });

  it('gives a key to the strongest claim and shows the loser as displaced', () => {
    const a = assignFloor([
      { source: 'weak', text: 'lighthouse' },
      { source: 'strong', text: 'lighthouse local sanity run' },
      { source: 'none', text: 'coffee' },
    ]);
    expect(a.assigned.get('lighthouse_local')!.source).toBe('strong');
    expect(a.displaced).toEqual([{ source: 'weak', key: 'lighthouse_local' }]);
    expect(a.unmatched).toEqual(['none']);
    const excluded = assignFloor([{ source: 1, text: 'lighthouse run' }], new Set(['lighthouse_local']));
    expect([excluded.assigned.size, excluded.displaced, excluded.unmatched]).toEqual([0, [], [1]]);
  });
});

describe('kind guess', () => {
  it('trusts the name, says when the content disagrees, and scores content alone', () => {
    const handoff = '## Runbook\n1. deploy\n## Rollback\n| NAME | Preview | Production |\n|---|---|---|\n';
    expect(detectEvidenceKind(handoff, 'qa-report.md')).toEqual({
      kind: 'qa_report',
      confidence: 'filename',
      reason: 'The file is named like QA-REPORT.md. Its contents do not obviously agree — check the type before importing.',
    });
    expect(detectEvidenceKind(handoff, 'RELEASE-HANDOFF.md').reason).toBe(
      'The file is named like RELEASE-HANDOFF.md, and its contents match.',
    );
    expect(detectEvidenceKind(handoff).confidence).toBe('content');
    expect(detectEvidenceKind('hello there')).toMatchObject({ kind: null, confidence: 'none' });
    expect(detectEvidenceKind('verdict: pass')).toMatchObject({ kind: 'qa_report', confidence: 'weak' });
  });
});

describe('run delta', () => {
  const prev = {
    runNumber: 1,
    findings: [
      { id: 'sec-1', severity: 'BLOCKER', status: 'open' },
      { id: 'UX-1', severity: 'ADVISORY', status: 'fixed' },
      { id: 'OLD-1', severity: 'BLOCKER', status: 'open' },
      { id: 'GONE-1', severity: 'ADVISORY', status: 'closed' },
      { title: 'no id' },
    ],
  };
  it('buckets findings by id and counts blockers on both sides', () => {
    const d = computeDelta(
      {
        runNumber: 2,
        findings: [
          { ID: 'SEC-1', severity: 'BLOCKER', status: 'fixed' },
          { id: 'UX-1', severity: 'ADVISORY', status: 'open' },
          { id: 'NEW-1', sev: 'CRITICAL' },
          'junk',
        ],
      },
      prev,
    );
    expect([d.resolved, d.reopened, d.introduced, d.dropped].map((l) => l.map((f) => f.id))).toEqual([
      ['SEC-1'],
      ['UX-1'],
      ['NEW-1'],
      ['OLD-1'],
    ]);
    expect([d.blockersBefore, d.blockersAfter, d.blockersDelta, d.unreadable]).toEqual([2, 1, -1, 2]);
    expect(describeDelta(d)).toBe('1 reopened · 1 new · 1 resolved · 1 dropped vs run 1');
    expect(isQuietDelta(d)).toBe(false);
  });
  it('describes a first run and a quiet one', () => {
    expect(describeDelta(computeDelta({ runNumber: 1, findings: [{ id: 'A' }] }, null))).toBe('First run — no delta.');
    const same = computeDelta({ runNumber: 2, findings: [{ id: 'X', status: 'open' }] }, { runNumber: null, findings: [{ id: 'X' }] });
    expect([describeDelta(same), isQuietDelta(same)]).toEqual(['1 unchanged vs run ?', true]);
    expect(describeDelta(computeDelta({ runNumber: 2, findings: [] }, { runNumber: 1, findings: [] }))).toBe('No change vs run 1');
    const many = (n: number, prefix: string) => Array.from({ length: n }, (_, i) => ({ id: `${prefix}-${i}`, status: 'open' }));
    const wide = computeDelta({ runNumber: 2, findings: many(14_715, 'NEW') }, { runNumber: 1, findings: many(3, 'OLD') });
    expect(describeDelta(wide)).toBe('14,715 new · 3 dropped vs run 1');
  });
});

describe('contract', () => {
  it('orders problems by severity and turns a crash into PARSER_CRASH', () => {
    const ps = [note('A', 'a'), warn('B', 'b'), err('C', 'c'), warn('D', 'd')];
    expect(sortProblems(ps).map((p) => p.code)).toEqual(['C', 'B', 'D', 'A']);
    const crashed = guard(() => {
      throw new Error('boom');
    });
    expect(crashed.problems[0]!.message).toBe(
      'The parser hit an internal error on this file (boom). Archive it with the manual fields — the markdown is stored verbatim either way.',
    );
  });

  it('never throws on random input', () => {
    const alphabet = ['#', '|', '-', '[', ']', 'x', ' ', '\n', '`', '~', '_', '*', 'Run 2', 'PASS', ':', '\\', '<!--', '-->', '1.', 'NEXT_PUBLIC_A', '—'];
    let seed = 17;
    const next = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed;
    };
    for (let n = 0; n < 300; n += 1) {
      let text = '';
      const len = next() % 200;
      for (let i = 0; i < len; i += 1) text += alphabet[next() % alphabet.length];
      for (const parse of [parseInternalTest, parseQaReport, parseReleaseHandoff]) {
        const r = parse(text);
        expect(r.problems.some((p) => p.code === 'PARSER_CRASH')).toBe(false);
        if (!r.ok) expect(r.problems.length).toBeGreaterThan(0);
      }
    }
  });
});
