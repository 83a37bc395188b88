// The eight internal-test floor items and the matcher that maps free text
// onto them: a literal key first, else scored anchor and support words.
import { INTERNAL_TEST_FLOOR_KEYS, type InternalTestFloorKey } from '@/lib/gates';
import { plain, tokens, tokenSetOfPlain } from './markdown';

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
// word: which items hold it as an anchor and which as support.
interface WordUse {
  readonly item: number;
  readonly anchor: boolean;
}
let wordIndex: Map<string, WordUse[]> | null = null;
function floorWords(): Map<string, WordUse[]> {
  if (wordIndex) return wordIndex;
  const index = new Map<string, WordUse[]>();
  const use = (word: string, item: number, anchor: boolean) => {
    const list = index.get(word);
    if (list) list.push({ item, anchor });
    else index.set(word, [{ item, anchor }]);
  };
  FLOOR_ITEMS.forEach((i, item) => {
    for (const w of new Set(i.anchors.flatMap((a) => tokens(a)))) use(w, item, true);
    for (const w of new Set(i.support.flatMap((a) => tokens(a)))) use(w, item, false);
  });
  return (wordIndex = index);
}

// A key can be spelled out only where the text holds its first word.
const KEY_HEADS = INTERNAL_TEST_FLOOR_KEYS.map((k) => k.split('_')[0]!);

function literalKey(text: string): InternalTestFloorKey | undefined {
  const lower = text.toLowerCase();
  let literal: string | null = null;
  for (let i = 0; i < INTERNAL_TEST_FLOOR_KEYS.length; i += 1) {
    if (!lower.includes(KEY_HEADS[i]!)) continue;
    literal ??= lower.replace(/[^a-z0-9]+/g, '_');
    if (literal.includes(INTERNAL_TEST_FLOOR_KEYS[i]!)) return INTERNAL_TEST_FLOOR_KEYS[i];
  }
  return undefined;
}

/** `plainText`: the text through `plain`, when the caller already holds it. */
export function matchFloorKey(text: string, plainText?: string): FloorMatch[] {
  const key = literalKey(text);
  if (key) return [{ key, score: 100, confidence: 'exact' }];
  const index = floorWords();
  const anchors = new Array<number>(FLOOR_ITEMS.length).fill(0);
  const support = new Array<number>(FLOOR_ITEMS.length).fill(0);
  for (const w of tokenSetOfPlain(plainText ?? plain(text))) {
    const uses = index.get(w);
    if (uses) for (const u of uses) (u.anchor ? anchors : support)[u.item] += 1;
  }
  const out: FloorMatch[] = [];
  FLOOR_ITEMS.forEach((item, i) => {
    const score = anchors[i] === 0 ? 0 : 3 * anchors[i]! + support[i]!;
    if (score >= 3) out.push({ key: item.key, score, confidence: score >= 5 ? 'strong' : 'weak' });
  });
  return out.sort((a, b) => b.score - a.score); // stable: equal scores keep floor order
}

/** Greedy: the strongest claim wins a key; there is no optimal reshuffle. */
export function assignFloor<S>(
  candidates: readonly FloorCandidate<S>[],
  excluded: ReadonlySet<InternalTestFloorKey> = new Set(),
): FloorAssignment<S> {
  const pairs: { c: number; m: number; match: FloorMatch }[] = [];
  candidates.forEach((cand, c) =>
    matchFloorKey(cand.text, cand.plain)
      .filter((match) => !excluded.has(match.key))
      .forEach((match, m) => pairs.push({ c, m, match })),
  );
  pairs.sort((a, b) => b.match.score - a.match.score || a.c - b.c || a.m - b.m);
  const assigned = new Map<InternalTestFloorKey, { source: S; match: FloorMatch }>();
  const holds = new Set<number>();
  const displacedFrom = new Map<number, InternalTestFloorKey>();
  for (const { c, match } of pairs) {
    if (holds.has(c)) continue;
    if (assigned.has(match.key)) {
      if (!displacedFrom.has(c)) displacedFrom.set(c, match.key);
      continue;
    }
    assigned.set(match.key, { source: candidates[c]!.source, match });
    holds.add(c);
  }
  const unmatched: S[] = [];
  const displaced: { source: S; key: InternalTestFloorKey }[] = [];
  candidates.forEach((cand, c) => {
    if (holds.has(c)) return;
    const key = displacedFrom.get(c);
    if (key) displaced.push({ source: cand.source, key });
    else unmatched.push(cand.source);
  });
  return { assigned, unmatched, displaced };
}
