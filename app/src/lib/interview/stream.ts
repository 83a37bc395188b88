// Reading the session's stream-json output: each line classified, folded into
// a transcript, and the proposed draft found, checked and merged into the
// Client Manager's draft. Nothing here throws on model output.
import {
  EMPTY_BRIEF_DATA,
  findField,
  runLint,
  safeParseBriefData,
  type BriefData,
  type BriefValue,
  type LintResult,
  type SectionId,
  type TbdEntry,
} from '@/lib/brief';
import { PROPOSAL_FENCE, SECTION_MARKER, type InterviewProcLine } from './wire';

export type InterviewEvent =
  | {
      readonly kind: 'session';
      readonly sessionId: string | null;
      readonly model: string | null;
      readonly toolCount: number;
      readonly mcpCount: number;
    }
  | { readonly kind: 'say'; readonly text: string }
  | { readonly kind: 'turnEnd'; readonly ok: boolean; readonly errorText: string | null }
  | { readonly kind: 'noise'; readonly text: string }
  | { readonly kind: 'ignored' };

export interface InterviewTurn {
  readonly role: 'cm' | 'claude';
  readonly text: string;
  /** ISO instant, given by the caller. */
  readonly at: string;
}

export interface TranscriptState {
  readonly turns: readonly InterviewTurn[];
  /** The last announced section. */
  readonly section: SectionId | null;
  readonly toolCount: number | null;
  readonly sessionId: string | null;
  readonly error: string | null;
}

export const EMPTY_TRANSCRIPT: TranscriptState = {
  turns: [],
  section: null,
  toolCount: null,
  sessionId: null,
  error: null,
};

export type ProposalResult =
  | { readonly found: false }
  | { readonly found: true; readonly ok: false; readonly detail: string }
  | {
      readonly found: true;
      readonly ok: true;
      /** The proposal alone on an empty payload. */
      readonly data: BriefData;
      readonly lint: LintResult;
      /** Ids the live specification does not have, dropped. */
      readonly unknownIds: readonly string[];
    };

export interface ProposalCollision {
  readonly id: string;
  readonly section: SectionId;
  readonly label: string;
}

export interface ProposalMerge {
  readonly next: BriefData;
  readonly added: readonly string[];
  readonly collisions: readonly ProposalCollision[];
}

export interface ProposedSection {
  readonly section: SectionId;
  readonly ids: readonly string[];
}

type JsonObject = { readonly [key: string]: unknown };

function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const text = (value: unknown): string | null => (typeof value === 'string' ? value : null);

export function parseInterviewLine(line: InterviewProcLine): InterviewEvent {
  if (line.stream === 'stderr') {
    const trimmed = line.text.trim();
    return trimmed === '' ? { kind: 'ignored' } : { kind: 'noise', text: trimmed };
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(line.text);
  } catch {
    return { kind: 'ignored' };
  }
  if (!isObject(parsed)) return { kind: 'ignored' };
  switch (parsed.type) {
    case 'system': {
      if (parsed.subtype !== 'init') return { kind: 'ignored' };
      return {
        kind: 'session',
        sessionId: text(parsed.session_id),
        model: text(parsed.model),
        toolCount: Array.isArray(parsed.tools) ? parsed.tools.length : 0,
        mcpCount: Array.isArray(parsed.mcp_servers) ? parsed.mcp_servers.length : 0,
      };
    }
    case 'assistant': {
      const said = assistantText(parsed.message);
      return said.trim() === '' ? { kind: 'ignored' } : { kind: 'say', text: said };
    }
    case 'result': {
      const failed = parsed.is_error === true || parsed.subtype !== 'success';
      return { kind: 'turnEnd', ok: !failed, errorText: failed ? text(parsed.result) : null };
    }
    default:
      return { kind: 'ignored' };
  }
}

function assistantText(message: unknown): string {
  if (!isObject(message)) return '';
  const content = message.content;
  if (typeof content === 'string') return content;
  if (!Array.isArray(content)) return '';
  return content
    .filter((block): block is JsonObject => isObject(block) && block.type === 'text' && typeof block.text === 'string')
    .map((block) => block.text as string)
    .join('');
}

/** The last valid marker in the text, or null. A fresh pattern each call: the shared one is global and keeps its place. */
export function readSectionMarker(said: string): SectionId | null {
  const pattern = new RegExp(SECTION_MARKER.source, 'g');
  let last: SectionId | null = null;
  for (const match of said.matchAll(pattern)) last = Number(match[1]) as SectionId;
  return last;
}

export function stripSectionMarkers(said: string): string {
  return said.replace(new RegExp(SECTION_MARKER.source, 'g'), '');
}

export function reduceTranscript(state: TranscriptState, event: InterviewEvent, at: string): TranscriptState {
  switch (event.kind) {
    case 'session':
      return { ...state, sessionId: event.sessionId, toolCount: event.toolCount };
    case 'say':
      return {
        ...state,
        section: readSectionMarker(event.text) ?? state.section,
        turns: [...state.turns, { role: 'claude', text: stripSectionMarkers(event.text).trimStart(), at }],
      };
    case 'turnEnd':
      return event.ok ? state : { ...state, error: event.errorText ?? 'The session failed.' };
    default:
      return state;
  }
}

/** The user's turn, added when it is sent (the session does not echo it). */
export function appendCmTurn(state: TranscriptState, said: string, at: string): TranscriptState {
  return { ...state, turns: [...state.turns, { role: 'cm', text: said, at }] };
}

export const TOOLS_STOPPED_DETAIL =
  'Claude Code started this session with tools, so it was stopped — an interview runs with none. Update Claude Code, then try again.';

/** Why a session that reported itself must be stopped, or null when it has nothing to act with. */
export function sessionToolsRefusal(event: InterviewEvent): string | null {
  if (event.kind !== 'session') return null;
  return event.toolCount > 0 || event.mcpCount > 0 ? TOOLS_STOPPED_DETAIL : null;
}

/** The body of the last fenced proposal block, or null. */
export function findProposalBlock(said: string): string | null {
  const pattern = new RegExp('```' + PROPOSAL_FENCE + '[ \\t]*\\r?\\n([\\s\\S]*?)```', 'g');
  let last: string | null = null;
  for (const match of said.matchAll(pattern)) last = match[1];
  return last;
}

export function readProposal(said: string): ProposalResult {
  const block = findProposalBlock(said);
  if (block === null) return { found: false };
  let parsed: unknown;
  try {
    parsed = JSON.parse(block);
  } catch (error) {
    const reason = error instanceof Error && error.message ? error.message : 'unparseable';
    return { found: true, ok: false, detail: `The draft block is not valid JSON (${reason}). Ask Claude to send it again.` };
  }
  if (!isObject(parsed)) return { found: true, ok: false, detail: 'The draft block is not a JSON object.' };
  const unknownIds: string[] = [];
  const known = (source: unknown): Record<string, unknown> => {
    const kept: Record<string, unknown> = {};
    if (!isObject(source)) return kept;
    for (const [id, value] of Object.entries(source)) {
      if (findField(id)) kept[id] = value;
      else unknownIds.push(id);
    }
    return kept;
  };
  const values = known(parsed.values);
  const assets = known(parsed.assets);
  const tbd = Array.isArray(parsed.tbd) ? parsed.tbd : [];
  const checked = safeParseBriefData({ ...EMPTY_BRIEF_DATA, values, assets, tbd });
  if (!checked.ok) {
    const issue = checked.error.issues[0];
    const where = issue ? ` (${issue.path.map(String).join('.')}: ${issue.message})` : '';
    return {
      found: true,
      ok: false,
      detail: `The draft block does not match the brief's shape${where}. Nothing has been changed.`,
    };
  }
  return { found: true, ok: true, data: checked.data, lint: runLint(checked.data), unknownIds };
}

/** Absent, a blank text, or an empty list. Any other value counts as answered. */
function isEmptyValue(value: BriefValue | undefined): boolean {
  if (value === undefined || value === null) return true;
  if (typeof value === 'string') return value.trim() === '';
  if (Array.isArray(value)) return value.length === 0;
  return false;
}

const tbdKey = (entry: TbdEntry) => (typeof entry.item === 'string' ? entry.item.trim().toLowerCase() : '');

/** The user's typing wins unless `overwrite`; collisions are listed either way. */
export function mergeProposal(
  current: BriefData,
  proposal: BriefData,
  options: { readonly overwrite?: boolean } = {},
): ProposalMerge {
  const overwrite = options.overwrite === true;
  const added: string[] = [];
  const collisions: ProposalCollision[] = [];
  const collide = (id: string) => {
    const field = findField(id);
    if (field) collisions.push({ id, section: field.section, label: field.label });
  };

  const values: Record<string, BriefValue | undefined> = { ...current.values };
  for (const [id, value] of Object.entries(proposal.values)) {
    if (value === undefined) continue;
    if (!isEmptyValue(values[id])) {
      collide(id);
      if (overwrite) values[id] = value;
    } else {
      values[id] = value;
      added.push(id);
    }
  }
  const assets: Record<string, BriefData['assets'][string]> = { ...current.assets };
  for (const [id, entry] of Object.entries(proposal.assets)) {
    if (entry === undefined) continue;
    if (assets[id] !== undefined) {
      collide(id);
      if (overwrite) assets[id] = entry;
    } else {
      assets[id] = entry;
      added.push(id);
    }
  }
  const tbd = [...current.tbd];
  const seen = new Set(current.tbd.map(tbdKey));
  for (const entry of proposal.tbd) {
    const key = tbdKey(entry);
    if (key === '' || seen.has(key)) continue;
    seen.add(key);
    tbd.push(entry);
  }
  return { next: { ...current, values, assets, tbd }, added, collisions };
}

export function proposedBySection(proposal: BriefData): readonly ProposedSection[] {
  const bySection = new Map<SectionId, string[]>();
  for (const id of [...Object.keys(proposal.values), ...Object.keys(proposal.assets)]) {
    const field = findField(id);
    if (!field) continue;
    const ids = bySection.get(field.section) ?? [];
    ids.push(id);
    bySection.set(field.section, ids);
  }
  return [...bySection.entries()].sort(([a], [b]) => a - b).map(([section, ids]) => ({ section, ids }));
}
