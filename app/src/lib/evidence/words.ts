// The one rule behind every status, verdict, severity and grade vocabulary:
// a rule's word counts only where a word of the text begins with it and no
// negation stands among the two words before it. So "unfixed", "not fixed"
// and "won't fix" never read as fixed, and "COMPASS" is no PASS.
import { lowerCase } from './markdown';

const NEGATIONS = new Set(['not', 'no', 'never']);

function isNegation(word: string): boolean {
  return NEGATIONS.has(word) || word.endsWith("n't") || word.endsWith('n’t');
}

// A word is a run of letters, digits and apostrophes (any script). ASCII is
// answered by code; any other character by the Unicode classes, each
// character of the basic plane once (0: not asked yet, 1: no, 2: yes).
const LETTER_OR_NUMBER = /^[\p{L}\p{N}]$/u;
const planeWordPoints = new Uint8Array(0x10000);
function isWordPoint(cp: number): boolean {
  if (cp < 128) return (cp >= 97 && cp <= 122) || (cp >= 65 && cp <= 90) || (cp >= 48 && cp <= 57) || cp === 39;
  if (cp === 0x2019) return true;
  if (cp > 0xffff) return LETTER_OR_NUMBER.test(String.fromCodePoint(cp));
  if (planeWordPoints[cp] === 0) planeWordPoints[cp] = LETTER_OR_NUMBER.test(String.fromCharCode(cp)) ? 2 : 1;
  return planeWordPoints[cp] === 2;
}

function wordsOfLower(lower: string): string[] {
  const out: string[] = [];
  let start = -1;
  for (let i = 0; i < lower.length; ) {
    const cp = lower.codePointAt(i)!;
    if (isWordPoint(cp)) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      out.push(lower.slice(start, i));
      start = -1;
    }
    i += cp > 0xffff ? 2 : 1;
  }
  if (start >= 0) out.push(lower.slice(start));
  return out;
}

/** The text's words in lower case. */
export function ruleWords(text: string): string[] {
  return wordsOfLower(lowerCase(text));
}

/** Whether `rule` (any case) begins an unnegated word of `words`. */
export function hasRuleWord(words: readonly string[], rule: string): boolean {
  const r = rule.toLowerCase();
  for (let i = 0; i < words.length; i += 1) {
    if (!words[i]!.startsWith(r)) continue;
    if (!(i >= 1 && isNegation(words[i - 1]!)) && !(i >= 2 && isNegation(words[i - 2]!))) return true;
  }
  return false;
}

/**
 * Asks one text for several rule lists in turn, lower-casing it and reading
 * its words at most once: `first(rules)` answers as `firstRuleWord` would.
 */
export function ruleReader(text: string) {
  const lower = lowerCase(text);
  let words: string[] | null = null;
  return function first<T extends string>(rules: readonly T[]): T | null {
    for (const rule of rules) {
      // A word of the text that begins with the rule means the text contains it.
      if (!lower.includes(rule.toLowerCase())) continue;
      words ??= wordsOfLower(lower);
      if (hasRuleWord(words, rule)) return rule;
    }
    return null;
  };
}

/** The first rule (in the given order) that the text holds, or null. */
export function firstRuleWord<T extends string>(text: string, rules: readonly T[]): T | null {
  return ruleReader(text)(rules);
}

export function hasAnyRuleWord(text: string, rules: readonly string[]): boolean {
  return firstRuleWord(text, rules) !== null;
}
