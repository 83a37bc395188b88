import { COMMAND_GROUPS, type Command, type CommandGroup } from './model';

// Ranking is a pure function recomputed on every keystroke: score each
// command, sort, then group. Grouping comes after ranking, so a recent
// command rises within its own group while the groups keep their order.

const TITLE_PREFIX = 1000;
const TITLE_WORD = 700;
const TITLE_CONTAINS = 420;
const KEYWORD_WORD = 260;
const KEYWORD_CONTAINS = 120;
const SUBTITLE_CONTAINS = 90;
const SUBSEQUENCE_BEST = 160;
const SUBSEQUENCE_GAP_COST = 6;
const SUBSEQUENCE_MAX_DEDUCTION = 120;
const BREVITY = 24;
const RECENT_BONUS = 10_000;
export const RANK_LIMIT = 40;

/** Characters after which a word starts. */
const WORD_SEPARATORS = new Set([' ', '\t', '\n', '\r', '\f', '\v', '-', '_', '/', '.', '·', '§', ',', ':']);

export function queryTokens(query: string): string[] {
  return query
    .toLowerCase()
    .split(/\s+/)
    .filter((t) => t !== '');
}

interface Prepared {
  readonly title: string;
  readonly keywords: readonly string[];
  readonly subtitle: string;
}

// Commands are rebuilt on each opening and reused on every keystroke of it,
// so their lower-cased texts are kept beside them rather than redone.
const prepared = new WeakMap<Command, Prepared>();

function prepare(command: Command): Prepared {
  let p = prepared.get(command);
  if (!p) {
    p = {
      title: command.title.toLowerCase(),
      keywords: command.keywords.map((k) => k.toLowerCase()),
      subtitle: (command.subtitle ?? '').toLowerCase(),
    };
    prepared.set(command, p);
  }
  return p;
}

/**
 * How the token sits in the text: 2 when it begins a word (at the start or
 * after a separator), 1 when it is only inside, 0 when absent.
 */
function placement(text: string, token: string): 0 | 1 | 2 {
  let at = text.indexOf(token);
  if (at === -1) return 0;
  while (at !== -1) {
    if (at === 0 || WORD_SEPARATORS.has(text[at - 1]!)) return 2;
    at = text.indexOf(token, at + 1);
  }
  return 1;
}

/** Greedy leftmost: each letter at the first place after the last; gaps summed between matches. */
function subsequenceGap(text: string, token: string): number | null {
  let gap = 0;
  let last = -1;
  for (const ch of token) {
    const at = text.indexOf(ch, last + 1);
    if (at === -1) return null;
    if (last !== -1) gap += at - last - 1;
    last = at + ch.length - 1;
  }
  return gap;
}

function scoreToken(p: Prepared, token: string): number | null {
  if (p.title.startsWith(token)) return TITLE_PREFIX;
  const inTitle = placement(p.title, token);
  if (inTitle === 2) return TITLE_WORD;
  if (inTitle === 1) return TITLE_CONTAINS;
  let inKeywords = 0;
  for (const keyword of p.keywords) {
    const at = placement(keyword, token);
    if (at === 2) return KEYWORD_WORD;
    if (at === 1) inKeywords = 1;
  }
  if (inKeywords === 1) return KEYWORD_CONTAINS;
  if (p.subtitle.includes(token)) return SUBTITLE_CONTAINS;
  const gap = subsequenceGap(p.title, token);
  if (gap === null) return null;
  return SUBSEQUENCE_BEST - Math.min(SUBSEQUENCE_MAX_DEDUCTION, gap * SUBSEQUENCE_GAP_COST);
}

/** The command's score for the tokens, or null when any token matches nothing. */
export function scoreCommand(command: Command, tokens: readonly string[]): number | null {
  if (tokens.length === 0) return 0;
  const p = prepare(command);
  let sum = 0;
  for (const token of tokens) {
    const s = scoreToken(p, token);
    if (s === null) return null;
    sum += s;
  }
  // The mean keeps a two-word query from being worth twice a one-word one;
  // a shorter title matching the same way is the likelier intent.
  return sum / tokens.length + Math.max(0, BREVITY - command.title.length);
}

export interface RankOptions {
  /** Command ids, most recent first. */
  readonly recents?: readonly string[];
  readonly limit?: number;
}

export function rankCommands(commands: readonly Command[], query: string, options: RankOptions = {}): Command[] {
  const tokens = queryTokens(query);
  const recents = tokens.length === 0 ? (options.recents ?? []) : [];
  const limit = options.limit ?? RANK_LIMIT;
  // Only the best `limit` are kept, best first: a stable sort of every match
  // cut afterwards gives the same list, at a cost that grows with the matches.
  const top: { command: Command; score: number }[] = [];
  if (limit <= 0) return [];
  for (const command of commands) {
    let score = scoreCommand(command, tokens);
    if (score === null) continue;
    const i = recents.indexOf(command.id);
    if (i !== -1) score += RECENT_BONUS - i;
    if (top.length === limit && score <= top[limit - 1]!.score) continue;
    // After every kept command of an equal score: ties keep the registry's (group) order.
    let lo = 0;
    let hi = top.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (top[mid]!.score >= score) lo = mid + 1;
      else hi = mid;
    }
    top.splice(lo, 0, { command, score });
    if (top.length > limit) top.pop();
  }
  return top.map((s) => s.command);
}

export interface CommandBucket {
  readonly group: CommandGroup;
  readonly commands: readonly Command[];
}

/** Buckets in group order, each keeping the ranked order; empty buckets dropped. */
export function groupCommands(ranked: readonly Command[], order: readonly CommandGroup[] = COMMAND_GROUPS): CommandBucket[] {
  const byGroup = new Map<CommandGroup, Command[]>();
  for (const command of ranked) {
    const list = byGroup.get(command.group);
    if (list) list.push(command);
    else byGroup.set(command.group, [command]);
  }
  return order.flatMap((group) => {
    const commands = byGroup.get(group);
    return commands ? [{ group, commands }] : [];
  });
}

/** The order the cursor walks: the buckets end to end, so the highlight never jumps around. */
export function flattenBuckets(buckets: readonly CommandBucket[]): Command[] {
  return buckets.flatMap((b) => b.commands);
}
