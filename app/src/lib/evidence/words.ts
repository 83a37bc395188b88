// The one rule behind every status, verdict, severity and grade vocabulary:
// a rule's word counts only where a word of the text begins with it and no
// negation stands among the two words before it. So "unfixed", "not fixed"
// and "won't fix" never read as fixed, and "COMPASS" is no PASS.

const WORD = /[\p{L}\p{N}'’]+/gu;
const NEGATIONS = new Set(['not', 'no', 'never']);

function isNegation(word: string): boolean {
  return NEGATIONS.has(word) || word.endsWith("n't") || word.endsWith('n’t');
}

/** The text's words in lower case. */
export function ruleWords(text: string): string[] {
  return text.toLowerCase().match(WORD) ?? [];
}

/** Whether `rule` (any case) begins an unnegated word of `words`. */
export function hasRuleWord(words: readonly string[], rule: string): boolean {
  const r = rule.toLowerCase();
  for (let i = 0; i < words.length; i += 1) {
    if (!words[i]!.startsWith(r)) continue;
    const before = words.slice(Math.max(0, i - 2), i);
    if (!before.some(isNegation)) return true;
  }
  return false;
}

/**
 * Asks one text for several rule lists in turn, lower-casing it and reading
 * its words at most once: `first(rules)` answers as `firstRuleWord` would.
 */
export function ruleReader(text: string) {
  const lower = text.toLowerCase();
  let words: string[] | null = null;
  return function first<T extends string>(rules: readonly T[]): T | null {
    for (const rule of rules) {
      // A word of the text that begins with the rule means the text contains it.
      if (!lower.includes(rule.toLowerCase())) continue;
      words ??= ruleWords(text);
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
