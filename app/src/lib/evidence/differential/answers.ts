// What the evidence module answers for one text, in a form that can be
// recorded and compared: every parser, the kind guess and the shared reader.
import { createHash } from 'node:crypto';
import {
  detectEvidenceKind,
  isPlaceholderRow,
  matchFloorKey,
  parseInternalTest,
  parseQaReport,
  parseReleaseHandoff,
  plain,
  readDate,
  readInt,
  readSha,
  readTick,
  scan,
  sections,
  splitDetail,
  tables,
  tasks,
  tokens,
} from '..';

// Records are rebuilt with their keys in order, so the order a parser builds them in does not count.
function sortedKeys(_key: string, value: unknown): unknown {
  if (value instanceof Map || value instanceof Set) return [...value];
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return value;
  const out: Record<string, unknown> = {};
  for (const k of Object.keys(value).sort()) out[k] = (value as Record<string, unknown>)[k];
  return out;
}

/** JSON with object keys sorted. */
export const canonical = (value: unknown): string => JSON.stringify(value, sortedKeys) ?? 'null';

export const ASPECTS = ['internal_test', 'qa_report', 'release_handoff', 'kind', 'reader'] as const;
export type Aspect = (typeof ASPECTS)[number];

// The reader's own functions over every line, beside its whole-document readers.
function readerAnswer(text: string): unknown {
  const lines = scan(text);
  const found = tables(lines);
  return {
    lines,
    sections: sections(lines),
    tables: found,
    placeholders: found.map((t) => t.rows.map(isPlaceholderRow)),
    tasks: tasks(lines),
    perLine: lines.map(({ text: t }) => [plain(t), tokens(t).join(' '), splitDetail(t), readTick(t), readSha(t), readInt(t), readDate(t)]),
    floor: tasks(lines).map((t) => matchFloorKey(t.text)),
  };
}

const ANSWER: Record<Aspect, (text: string) => unknown> = {
  internal_test: parseInternalTest,
  qa_report: parseQaReport,
  release_handoff: parseReleaseHandoff,
  kind: (text) => [detectEvidenceKind(text), detectEvidenceKind(text, 'notes.md')],
  reader: readerAnswer,
};

export function answers(text: string, aspects: readonly Aspect[] = ASPECTS): Partial<Record<Aspect, unknown>> {
  return Object.fromEntries(aspects.map((a) => [a, ANSWER[a](text)]));
}

export const digest = (value: unknown) => createHash('sha256').update(canonical(value)).digest('hex').slice(0, 8);
