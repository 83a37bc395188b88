// INTERNAL-TEST.md: the developer's write-up of the eight-item floor, as a
// checklist, sections, a table or a mix, read into all eight items.
import { INTERNAL_TEST_FLOOR_KEYS, unprovenFloorKeys, type InternalTestFloorKey } from '@/lib/gates';
import { err, fail, guard, note, ok, warn, type ParseResult, type Problem } from './result';
import { assignFloorOf, FLOOR_ITEMS, FLOOR_LABELS, type FloorMatch, type MatchConfidence } from './floor';
import {
  column,
  isBlank,
  isPlaceholderRow,
  keyValues,
  lookup,
  lowerCase,
  mergeRecords,
  plain,
  readDate,
  readDates,
  readInt,
  readSha,
  readDocument,
  readTick,
  type MdSection,
  type MdTable,
} from './markdown';

export const CONTEXT_CHARS = 400;
export const DERIVE_THRESHOLD = 5;

export interface InternalTestItem {
  readonly key: InternalTestFloorKey;
  readonly label: string;
  readonly claimed: boolean;
  readonly evidence: string;
  readonly matchedFrom: string | null;
  readonly confidence: MatchConfidence | null;
  readonly line: number | null;
}

export interface InternalTestExtra {
  readonly title: string;
  readonly claimed: boolean;
  readonly evidence: string;
  readonly line: number;
  readonly displacedKey?: InternalTestFloorKey;
}

export interface InternalTestDates {
  readonly run: string | null;
  readonly all: readonly string[];
  readonly earliest: string | null;
  readonly latest: string | null;
}

export interface InternalTestParse {
  readonly items: readonly InternalTestItem[];
  readonly extras: readonly InternalTestExtra[];
  readonly commitSha: string | null;
  readonly branch: string | null;
  readonly runNumber: number | null;
  readonly dates: InternalTestDates;
  readonly unproven: readonly InternalTestFloorKey[];
  readonly claimedCount: number;
  readonly provenCount: number;
  readonly title: string | null;
}

interface Candidate {
  readonly text: string;
  readonly claimed: boolean;
  readonly evidence: string;
  readonly line: number;
  readonly origin: 'task' | 'section' | 'table';
}

const ITEM_COL = (h: string) => {
  if (/item|floor|check|what/.test(h)) return true;
  const claim = h.indexOf('claim');
  return claim >= 0 && h.indexOf('?', claim + 5) >= 0;
};
const EVIDENCE_COL = /evidence|proof|how|output|result|spot/;
const CLAIMED_COL = /claimed|done|ticked|status|grade|y\/n/;
const TASK_LINE = /^\s*[-*+]\s+\[[ xX]\]/;
const BRANCH_CHARS = /^[A-Za-z0-9._/-]+$/;

// Joined in one go rather than piece by piece, so a long evidence text is
// written once instead of built up as a chain of pieces to flatten later.
function joinEvidence(parts: Iterable<string>): string {
  const kept: string[] = [];
  for (const p of parts) if (p !== '') kept.push(p);
  return kept.join(' · ');
}

function includesAny(text: string, words: readonly string[]): boolean {
  for (const w of words) if (text.includes(w)) return true;
  return false;
}

function candidatesOf(markdown: string) {
  const doc = readDocument(markdown);
  const list: Candidate[] = [];
  for (const t of doc.tasks)
    if (t.text !== '') list.push({ text: t.text, claimed: t.checked, evidence: t.detail, line: t.line, origin: 'task' });
  const allTables = doc.tables;
  for (const table of allTables) {
    const itemCol = column(table, ITEM_COL);
    const evidenceCol = column(table, EVIDENCE_COL);
    const claimedCol = column(table, CLAIMED_COL);
    if ([itemCol, evidenceCol, claimedCol].filter((c) => c >= 0).length < 2) continue;
    for (const row of table.rows) {
      if (isPlaceholderRow(row)) continue;
      const text = plain(row.cells[itemCol >= 0 ? itemCol : 0]);
      if (text === '') continue;
      const evidence = evidenceCol >= 0 ? plain(row.cells[evidenceCol]) : '';
      const claimed = claimedCol >= 0 ? readTick(row.cells[claimedCol]) : evidence !== '';
      list.push({ text, claimed, evidence, line: row.line, origin: 'table' });
    }
  }
  const allSections = doc.sections;
  for (const s of allSections) {
    if (s.level < 2) continue;
    // Blank lines add only white space, which `plain` folds away, so they are left out of the join.
    const body: string[] = [];
    for (let i = s.line; i < s.endLine; i += 1) {
      const text = doc.lineText(i);
      if (!isBlank(text) && !TASK_LINE.test(text)) body.push(text);
    }
    const evidence = plain(body.join(' '));
    list.push({ text: s.title, claimed: evidence !== '', evidence, line: s.line, origin: 'section' });
  }
  return { list, allTables, allSections };
}

function metadata(markdown: string, allTables: readonly MdTable[], allSections: readonly MdSection[]) {
  const record = mergeRecords(allTables.filter((t) => t.headers.length <= 3).map(keyValues));
  let commitSha: string | null = null;
  const commitValue = lookup(record, /commit|sha|head/);
  if (commitValue != null) commitSha = readSha(commitValue);
  if (commitSha == null) {
    const m = /(?<![A-Za-z0-9_])(commit|sha|head)(?![A-Za-z0-9_])([^\n]{0,80})/i.exec(markdown);
    if (m) commitSha = readSha(m[1]! + m[2]!);
  }

  let branch: string | null = null;
  const branchValue = lookup(record, (k) => k.includes('branch'));
  if (branchValue != null) {
    const pieces = plain(branchValue).split(/[\s·|]+/).filter((p) => p !== '');
    const last = pieces[pieces.length - 1];
    if (last && BRANCH_CHARS.test(last)) branch = last;
  }
  if (branch == null) {
    const m = /(?<![A-Za-z0-9_])branch(?![A-Za-z0-9_])[ \t]*(?:[:|][ \t]*)?[`*]*([A-Za-z0-9._/-]+)/i.exec(markdown);
    if (m && m[1]!.toLowerCase() !== 'branch') branch = m[1]!;
  }

  let runNumber: number | null = null;
  const runValue = lookup(record, (k) => /run(?![a-z0-9_])/.test(k) || k.includes('run number'));
  if (runValue != null) {
    const n = readInt(runValue);
    if (n != null && n > 0) runNumber = n;
  }
  if (runNumber == null) {
    for (const s of allSections) {
      const m = /(?<![A-Za-z0-9_])run[ \t]*(?:#[ \t]*)?(\d+)/i.exec(s.rawTitle);
      if (m) {
        const n = Number.parseInt(m[1]!, 10);
        if (n > 0) runNumber = n;
        break;
      }
    }
  }

  const all = readDates(markdown);
  const dateValue = lookup(record, /date|run/);
  const run =
    (dateValue != null ? readDate(dateValue) : null) ??
    (allSections[0] ? readDate(allSections[0].rawTitle) : null) ??
    all[0] ??
    null;
  const sortedDates = [...all].sort();
  return {
    commitSha,
    branch,
    runNumber,
    dates: { run, all, earliest: sortedDates[0] ?? null, latest: sortedDates[sortedDates.length - 1] ?? null },
  };
}

function quoteList(texts: readonly string[]): string {
  const shown = texts.slice(0, 4).map((t) => `"${t}"`);
  return shown.join(', ') + (texts.length > 4 ? ', …' : '');
}

function parseBody(markdown: string): ParseResult<InternalTestParse> {
  if (isBlank(markdown))
    return fail([
      err(
        'EMPTY',
        'This file is empty. An INTERNAL-TEST.md with nothing in it is the "MISSING" case docs/11 §3 bounces on.',
      ),
    ]);
  const { list, allTables, allSections } = candidatesOf(markdown);
  if (list.length === 0)
    return fail([
      err(
        'NO_STRUCTURE',
        'No checklist, no floor table and no sections — nothing in this file could be read as a docs/11 §3 floor item. Archive it with the manual fields; the markdown is stored either way.',
      ),
    ]);

  // Pass one: the candidates' own text.
  // Each candidate's text through `plain`, read once for every use below.
  const plains = list.map((c) => plain(c.text));
  const first = assignFloorOf({ count: list.length, text: (i) => list[i]!.text, plain: (i) => plains[i], source: (i) => i });
  const won = new Map<InternalTestFloorKey, { source: number; match: FloorMatch }>(first.assigned);
  // By candidate: the key it lost in pass one, and the key it is kept as an extra for.
  const firstDisplaced = new Array<InternalTestFloorKey | undefined>(list.length);
  for (const d of first.displaced) firstDisplaced[d.source] = d.key;
  // Pass two: leftovers with their evidence, against the free keys only.
  const leftovers = [...first.unmatched, ...first.displaced.map((d) => d.source)];
  // Each leftover's text with its evidence is built only as it is scored.
  const second = assignFloorOf(
    {
      count: leftovers.length,
      text: (k) => {
        const c = list[leftovers[k]!]!;
        return `${c.text} ${c.evidence.slice(0, CONTEXT_CHARS)}`.slice(0, CONTEXT_CHARS);
      },
      plain: () => undefined,
      source: (k) => leftovers[k]!,
    },
    new Set(won.keys()),
  );
  for (const [key, win] of second.assigned) won.set(key, { source: win.source, match: { ...win.match, confidence: 'weak' } });
  const displacedKey = new Array<InternalTestFloorKey | undefined>(list.length);
  for (const i of second.unmatched) displacedKey[i] = firstDisplaced[i];
  for (const d of second.displaced) displacedKey[d.source] = firstDisplaced[d.source] ?? d.key;

  const lowerTexts = plains.map(lowerCase);
  // A candidate that won a key by its own text carries that item's proof; lent
  // to another item that its text merely names, it would make that claim look
  // evidenced. One that won only with its evidence read in (pass two) is still
  // the detail of the line that named it, and its proof joins that line's item.
  const ownWinners = new Set<number>();
  for (const win of first.assigned.values()) ownWinners.add(win.source);
  const notes: Problem[] = [];
  let items: InternalTestItem[] = FLOOR_ITEMS.map((floor) => {
    const win = won.get(floor.key);
    if (!win)
      return { key: floor.key, label: floor.label, claimed: false, evidence: '', matchedFrom: null, confidence: null, line: null };
    const c = list[win.source]!;
    const enrichment = new Set<string>();
    list.forEach((other, i) => {
      if (i === win.source || ownWinners.has(i) || other.evidence === '' || enrichment.has(other.evidence)) return;
      const text = lowerTexts[i]!;
      if (!includesAny(text, floor.anchors)) return;
      if (c.evidence.includes(other.evidence)) return;
      enrichment.add(other.evidence);
    });
    return {
      key: floor.key,
      label: floor.label,
      claimed: c.claimed,
      evidence: joinEvidence([c.evidence, joinEvidence(enrichment)]),
      matchedFrom: plains[win.source]!,
      confidence: win.match.confidence,
      line: c.line,
    };
  });
  for (const item of items)
    if (item.confidence === 'weak')
      notes.push(
        note('FLOOR_FUZZY_MATCH', `Read "${item.matchedFrom}" as the floor item "${item.label}". Check that before archiving.`, item.line ?? undefined),
      );

  if (won.size === 0)
    return fail([
      err(
        'NO_FLOOR_ITEMS',
        `Nothing in this file matched any of the eight docs/11 §3 floor items. Read as: ${quoteList(plains)}.`,
      ),
    ]);

  const evidenced = items.filter((i) => i.key !== 'evidence_recorded' && i.claimed && !isBlank(i.evidence));
  const recorded = items.find((i) => i.key === 'evidence_recorded')!;
  if (!recorded.claimed && evidenced.length >= DERIVE_THRESHOLD) {
    const n = evidenced.length;
    items = items.map((i) =>
      i.key === 'evidence_recorded'
        ? {
            ...i,
            claimed: true,
            evidence: `Derived: this file records evidence for ${n} of the other 7 floor items (${evidenced.map((e) => e.key).join(', ')}).`,
            matchedFrom: null,
            confidence: 'weak',
          }
        : i,
    );
    notes.push(
      note(
        'FLOOR_DERIVED',
        `"Evidence recorded in INTERNAL-TEST.md" is not named anywhere in this file. It is being read as met because the file itself carries evidence for ${n} of the other 7 items. Untick it in the manual fields if you disagree.`,
      ),
    );
  }

  const extras: InternalTestExtra[] = [];
  for (const i of [...second.unmatched, ...second.displaced.map((d) => d.source)]) {
    const c = list[i]!;
    if (!c.claimed && c.evidence === '') continue;
    const key = displacedKey[i];
    const title = plains[i]!;
    extras.push(
      key
        ? { title, claimed: c.claimed, evidence: c.evidence, line: c.line, displacedKey: key }
        : { title, claimed: c.claimed, evidence: c.evidence, line: c.line },
    );
  }
  extras.sort((a, b) => a.line - b.line);

  const meta = metadata(markdown, allTables, allSections);
  const unproven = unprovenFloorKeys({ items });
  const problems: Problem[] = [...notes];
  const unclaimed = items.filter((i) => !i.claimed);
  if (unclaimed.length > 0)
    problems.push(
      warn(
        'FLOOR_INCOMPLETE',
        `${unclaimed.length} of the 8 floor items are not claimed at all: ${unclaimed.map((i) => i.label).join('; ')}. The stage-5 gate reads this run as HOLLOW.`,
      ),
    );
  const unevidenced = items.filter((i) => i.claimed && isBlank(i.evidence));
  if (unevidenced.length > 0)
    problems.push(
      warn(
        'FLOOR_UNEVIDENCED',
        `Claimed with no evidence attached: ${unevidenced.map((i) => i.label).join('; ')}. docs/11 §3 calls a ticked box with no command, output or date hollow.`,
      ),
    );
  if (meta.commitSha == null)
    problems.push(
      warn(
        'NO_COMMIT_SHA',
        'No commit sha found. The stage-5 gate treats a run with no sha as hollow — it cannot say which code was tested.',
      ),
    );
  if (meta.dates.all.length === 0)
    problems.push(warn('NO_DATES', 'No dates anywhere in the file, so staleness cannot be judged from it.'));
  for (const x of extras)
    if (x.displacedKey)
      problems.push(
        note(
          'FLOOR_DISPLACED',
          `"${x.title}" also reads as "${FLOOR_LABELS[x.displacedKey]}", but a stronger claim already held that item. Kept as an extra.`,
          x.line,
        ),
      );

  const level1 = allSections.find((s) => s.level === 1);
  return ok(
    {
      items,
      extras,
      ...meta,
      unproven,
      claimedCount: items.filter((i) => i.claimed).length,
      provenCount: INTERNAL_TEST_FLOOR_KEYS.length - unproven.length,
      title: level1 ? level1.title : null,
    },
    problems,
  );
}

export function parseInternalTest(markdown: string): ParseResult<InternalTestParse> {
  return guard(() => parseBody(markdown));
}

/** The list stored in `internal_tests.items`: the eight items, then the extras. */
export function toItemsPayload(parse: InternalTestParse): { key: string; claimed: boolean; evidence: string }[] {
  return [
    ...parse.items.map((i) => ({ key: i.key, claimed: i.claimed, evidence: i.evidence })),
    ...parse.extras.map((x) => ({ key: `extra:${x.title.slice(0, 60)}`, claimed: x.claimed, evidence: x.evidence })),
  ];
}
