// The eight internal-test floor items and the matcher that maps free text
// onto them: a literal key first, else scored anchor and support words.
import { INTERNAL_TEST_FLOOR_KEYS, type InternalTestFloorKey } from '@/lib/gates';
import { eachWordRange, lowerCase, plain, stemRange, tokens } from './markdown';

export interface FloorItem {
  readonly key: InternalTestFloorKey;
  readonly label: string;
  readonly anchors: readonly string[];
  readonly support: readonly string[];
}

const ITEMS: Readonly<Record<InternalTestFloorKey, Omit<FloorItem, 'key'>>> = {
  build_green: {
    label: 'build + tsc + preflight green',
    anchors: ['build', 'tsc', 'preflight', 'typecheck', 'compile'],
    support: ['green', 'clean', 'error', 'type', 'npm', 'lint'],
  },
  forms_exercised: {
    label: 'Every form exercised, including bad input',
    anchors: ['form', 'input', 'submit', 'submission'],
    support: ['bad', 'empty', 'validation', 'exercise', 'injection', 'field', 'every'],
  },
  locales_rtl: {
    label: 'Every locale visited on every page, with an RTL visual pass',
    anchors: ['locale', 'rtl', 'i18n', 'arabic', 'hebrew', 'bidi', 'translation'],
    support: ['page', 'visit', 'language', 'visual', 'pass', 'every', 'direction'],
  },
  unit_tests_logic: {
    label: 'Unit tests on money and logic paths',
    anchors: ['unit', 'money', 'pricing', 'price', 'total', 'vat', 'calculation'],
    support: ['test', 'logic', 'path', 'coverage', 'validation', 'transition', 'vitest', 'jest'],
  },
  consent_both_ways: {
    label: 'Consent banner verified both ways',
    anchors: ['consent', 'banner', 'cookie', 'gdpr'],
    support: ['accept', 'decline', 'both', 'way', 'script', 'analytic', 'pixel'],
  },
  auth_incognito: {
    label: 'Auth tested in Incognito',
    anchors: ['incognito', 'auth', 'login', 'signin', 'private', 'signed-out'],
    support: ['session', 'cookie', 'window', 'logged', 'out', 'visitor', 'browsing'],
  },
  lighthouse_local: {
    label: 'Local Lighthouse sanity run',
    anchors: ['lighthouse', 'psi'],
    support: ['local', 'sanity', 'performance', 'score', 'mobile', 'run', 'audit'],
  },
  evidence_recorded: {
    label: 'Evidence recorded in INTERNAL-TEST.md',
    anchors: ['evidence', 'recorded', 'internal-test', 'written', 'documented', 'writeup'],
    support: ['what', 'ran', 'result', 'file', 'root', 'repo', 'above', 'down'],
  },
};

export const FLOOR_ITEMS: readonly FloorItem[] = INTERNAL_TEST_FLOOR_KEYS.map((key) => ({ key, ...ITEMS[key] }));

export const FLOOR_LABELS = Object.fromEntries(FLOOR_ITEMS.map((i) => [i.key, i.label])) as Readonly<
  Record<InternalTestFloorKey, string>
>;

export function floorItem(key: InternalTestFloorKey): FloorItem {
  return FLOOR_ITEMS.find((i) => i.key === key) ?? { key, label: key, anchors: [], support: [] };
}

export type MatchConfidence = 'exact' | 'strong' | 'weak';

export interface FloorMatch {
  readonly key: InternalTestFloorKey;
  readonly score: number;
  readonly confidence: MatchConfidence;
}

export interface FloorCandidate<S = unknown> {
  readonly source: S;
  readonly text: string;
  /** The text through `plain`, when the caller already holds it. */
  readonly plain?: string;
}

export interface FloorAssignment<S = unknown> {
  readonly assigned: ReadonlyMap<InternalTestFloorKey, { readonly source: S; readonly match: FloorMatch }>;
  readonly unmatched: readonly S[];
  readonly displaced: readonly { readonly source: S; readonly key: InternalTestFloorKey }[];
}

// Each item's words through the same stemmer as the text, once, indexed by
// word: which items hold it as an anchor and which as support. Each word has
// a number, so a text's distinct words are counted without a set per text.
interface WordUse {
  readonly item: number;
  readonly anchor: boolean;
}
interface FloorWord {
  readonly id: number;
  readonly uses: WordUse[];
}
let wordIndex: Map<string, FloorWord> | null = null;
function floorWords(): Map<string, FloorWord> {
  if (wordIndex) return wordIndex;
  const index = new Map<string, FloorWord>();
  const use = (word: string, item: number, anchor: boolean) => {
    const known = index.get(word);
    if (known) known.uses.push({ item, anchor });
    else index.set(word, { id: index.size, uses: [{ item, anchor }] });
  };
  FLOOR_ITEMS.forEach((i, item) => {
    for (const w of new Set(i.anchors.flatMap((a) => tokens(a)))) use(w, item, true);
    for (const w of new Set(i.support.flatMap((a) => tokens(a)))) use(w, item, false);
  });
  return (wordIndex = index);
}

// The floor words by character, so a text's words are looked up where they
// stand instead of each being cut out and stemmed into a string of its own.
interface WordTrie {
  readonly next: Map<number, WordTrie>;
  word: FloorWord | null;
}
let wordTrie: WordTrie | null = null;
function floorWordTrie(): WordTrie {
  if (wordTrie) return wordTrie;
  const root: WordTrie = { next: new Map(), word: null };
  for (const [w, word] of floorWords()) {
    let node = root;
    for (let i = 0; i < w.length; i += 1) {
      const c = w.charCodeAt(i);
      let child = node.next.get(c);
      if (!child) node.next.set(c, (child = { next: new Map(), word: null }));
      node = child;
    }
    node.word = word;
  }
  return (wordTrie = root);
}

// The floor word text[from, end), then a "y" when `y`, is, or null.
function floorWordAt(t: string, from: number, end: number, y: boolean): FloorWord | null {
  let node: WordTrie | undefined = floorWordTrie();
  for (let i = from; i < end && node; i += 1) node = node.next.get(t.charCodeAt(i));
  if (node && y) node = node.next.get(121);
  return node ? node.word : null;
}

// Scratch counts for one match at a time; `seenIn[id] === matchNumber` marks a
// word already counted in the current text.
const anchorHits = new Int32Array(FLOOR_ITEMS.length);
const supportHits = new Int32Array(FLOOR_ITEMS.length);
let seenIn = new Float64Array(0);
let matchNumber = 0;

// Each key as its words: "build_green" is spelled out where "build", a run of
// anything but letters and digits, and "green" follow each other.
const KEY_WORDS = INTERNAL_TEST_FLOOR_KEYS.map((k) => k.split('_'));

const isKeyCharCode = (c: number) => (c >= 97 && c <= 122) || (c >= 48 && c <= 57);

// Whether the lower-cased text, with every run of characters other than a-z
// and 0-9 read as "_", contains the key: found without writing that text out.
function spellsKey(lower: string, words: readonly string[]): boolean {
  const head = words[0]!;
  for (let at = lower.indexOf(head); at >= 0; at = lower.indexOf(head, at + 1)) {
    let i = at + head.length;
    let k = 1;
    for (; k < words.length; k += 1) {
      const gap = i;
      while (i < lower.length && !isKeyCharCode(lower.charCodeAt(i))) i += 1;
      if (i === gap || !lower.startsWith(words[k]!, i)) break;
      i += words[k]!.length;
    }
    if (k === words.length) return true;
  }
  return false;
}

// The index of the floor key the lower-cased text spells, or -1.
function literalKeyIndex(lower: string): number {
  for (let i = 0; i < INTERNAL_TEST_FLOOR_KEYS.length; i += 1) if (spellsKey(lower, KEY_WORDS[i]!)) return i;
  return -1;
}

/** The score a literal key gets; scored words never reach it (3 x 7 anchors + 8 support words). */
const LITERAL_SCORE = 100;

// Scores the text against every item into `anchorHits` and `supportHits`;
// answers the index of the key it spells literally instead, or -1.
function scoreFloor(text: string, plainText: string | undefined): number {
  const lowerText = lowerCase(text);
  const literal = literalKeyIndex(lowerText);
  if (literal >= 0) return literal;
  const index = floorWords();
  if (seenIn.length !== index.size) seenIn = new Float64Array(index.size);
  matchNumber += 1;
  anchorHits.fill(0);
  supportHits.fill(0);
  // The words of `tokens`, each counted once. A text `plain` leaves as it is needs no second lower-casing.
  const plainOf = plainText ?? plain(text);
  const lower = plainOf === text ? lowerText : lowerCase(plainOf);
  eachWordRange(lower, (from, to) => {
    const cut = stemRange(lower, from, to);
    const word = floorWordAt(lower, from, Math.floor(cut / 2), cut % 2 === 1);
    if (!word || seenIn[word.id] === matchNumber) return;
    seenIn[word.id] = matchNumber;
    for (const u of word.uses) (u.anchor ? anchorHits : supportHits)[u.item] += 1;
  });
  return -1;
}

// Item i's score from the last `scoreFloor`; below 3 is no match.
const scoredAt = (i: number) => (anchorHits[i] === 0 ? 0 : 3 * anchorHits[i]! + supportHits[i]!);

function confidenceOf(score: number): MatchConfidence {
  return score === LITERAL_SCORE ? 'exact' : score >= 5 ? 'strong' : 'weak';
}

/** `plainText`: the text through `plain`, when the caller already holds it. */
export function matchFloorKey(text: string, plainText?: string): FloorMatch[] {
  const literal = scoreFloor(text, plainText);
  if (literal >= 0) return [{ key: INTERNAL_TEST_FLOOR_KEYS[literal]!, score: LITERAL_SCORE, confidence: 'exact' }];
  // Best first; equal scores keep floor order (each goes after those scoring as much).
  const out: FloorMatch[] = [];
  for (let i = 0; i < FLOOR_ITEMS.length; i += 1) {
    const score = scoredAt(i);
    if (score < 3) continue;
    let at = out.length;
    while (at > 0 && out[at - 1]!.score < score) at -= 1;
    out.splice(at, 0, { key: FLOOR_ITEMS[i]!.key, score, confidence: confidenceOf(score) });
  }
  return out;
}

/** Greedy: the strongest claim wins a key; there is no optimal reshuffle. */
export function assignFloor<S>(
  candidates: readonly FloorCandidate<S>[],
  excluded: ReadonlySet<InternalTestFloorKey> = new Set(),
): FloorAssignment<S> {
  return assignFloorOf(
    {
      count: candidates.length,
      text: (c) => candidates[c]!.text,
      plain: (c) => candidates[c]!.plain,
      source: (c) => candidates[c]!.source,
    },
    excluded,
  );
}

/**
 * Candidates by position, for `assignFloorOf`: each text is asked for when
 * it is scored, so a caller can build it then rather than hold them all.
 */
export interface FloorCandidates<S> {
  readonly count: number;
  text(c: number): string;
  /** The text through `plain`, when the caller already holds it. */
  plain(c: number): string | undefined;
  source(c: number): S;
}

/** `assignFloor` over candidates by position. */
export function assignFloorOf<S>(
  candidates: FloorCandidates<S>,
  excluded: ReadonlySet<InternalTestFloorKey> = new Set(),
): FloorAssignment<S> {
  // Each (candidate, item) match as one number ordered as the claims are
  // settled: higher score first, then earlier candidate, then the item's
  // place in the candidate's matches (best first, ties in floor order, which
  // within one score is the item order). Sorted as numbers, with no object
  // per claim.
  const n = candidates.count;
  const items = FLOOR_ITEMS.length;
  const allowed = FLOOR_ITEMS.map((i) => !excluded.has(i.key));
  let claims = new Float64Array(Math.max(16, n));
  let count = 0;
  const claim = (c: number, item: number, score: number) => {
    if (count === claims.length) {
      const grown = new Float64Array(claims.length * 2);
      grown.set(claims);
      claims = grown;
    }
    claims[count++] = ((LITERAL_SCORE - score) * n + c) * items + item;
  };
  for (let c = 0; c < n; c += 1) {
    const literal = scoreFloor(candidates.text(c), candidates.plain(c));
    if (literal >= 0) {
      if (allowed[literal]) claim(c, literal, LITERAL_SCORE);
      continue;
    }
    for (let i = 0; i < items; i += 1) {
      const score = scoredAt(i);
      if (score >= 3 && allowed[i]) claim(c, i, score);
    }
  }
  const settled = claims.subarray(0, count).sort();
  // By candidate position: whether it holds a key, and the first key it lost.
  const holds = new Uint8Array(n);
  const displacedFrom = new Array<InternalTestFloorKey | undefined>(n);
  const assigned = new Map<InternalTestFloorKey, { source: S; match: FloorMatch }>();
  for (let k = 0; k < settled.length; k += 1) {
    const v = settled[k]!;
    const item = v % items;
    const rest = (v - item) / items;
    const c = rest % n;
    if (holds[c] === 1) continue;
    const key = FLOOR_ITEMS[item]!.key;
    if (assigned.has(key)) {
      displacedFrom[c] ??= key;
      continue;
    }
    const score = LITERAL_SCORE - (rest - c) / n;
    assigned.set(key, { source: candidates.source(c), match: { key, score, confidence: confidenceOf(score) } });
    holds[c] = 1;
  }
  const unmatched: S[] = [];
  const displaced: { source: S; key: InternalTestFloorKey }[] = [];
  for (let c = 0; c < n; c += 1) {
    if (holds[c] === 1) continue;
    const key = displacedFrom[c];
    if (key) displaced.push({ source: candidates.source(c), key });
    else unmatched.push(candidates.source(c));
  }
  return { assigned, unmatched, displaced };
}
