// Every derivation the pipeline screens make, as pure functions: the board's
// columns, time in stage and stalling, a project's stage strip with its
// bounces, who may make a move and the sentence naming them, a transition's
// receipt as chips, and what a bounce note must say. Nothing about the gate is
// decided here; its tables come from lib/gates.
import {
  BOUNCE_PAIRS,
  FORWARD_ROLES,
  STAGE_NAMES,
  isPipelineStage,
  type AppRole,
  type PipelineStage,
} from '@/lib/gates';
import type { ProjectRow, StageTransitionRow } from '@/lib/supabase';
import { counted, houseDate, houseDateTime } from '@/lib/format';

export const PIPELINE_STAGES: readonly PipelineStage[] = [1, 2, 3, 4, 5, 6, 7];

export interface StageMeta {
  readonly stage: PipelineStage;
  readonly name: string;
  /** Who owns the stage. */
  readonly owner: string;
  /** The column subtitle; always a prefix of `owner`, so a header never says something the owner text does not. */
  readonly ownerShort: string;
}

const meta = (stage: PipelineStage, owner: string, ownerShort: string = owner): StageMeta => ({
  stage,
  name: STAGE_NAMES[stage],
  owner,
  ownerShort,
});

export const STAGE_META: readonly StageMeta[] = [
  meta(1, 'Client Manager'),
  meta(2, 'Developer + Fable'),
  meta(3, 'Fable as PM, Opus/Sonnet subagents', 'Fable as PM'),
  meta(4, 'Developer'),
  meta(5, 'tr-qa'),
  meta(6, 'Release Manager'),
  meta(7, 'Owner / senior dev ONLY', 'Owner / senior dev'),
];

/** Days in one stage from which a project counts as stalled. A fixed rule, not a setting. */
export const STALLED_AFTER_DAYS = 14;

export function stageMeta(stage: number): StageMeta | null {
  return isPipelineStage(stage) ? STAGE_META[stage - 1] : null;
}

/** "5 · QA review" for a known stage, "Stage 9" for any other number. */
export function stageLabel(stage: number): string {
  return isPipelineStage(stage) ? `${stage} · ${STAGE_NAMES[stage]}` : `Stage ${stage}`;
}

/** A working link under hash history that needs no router context. */
export function hashHref(path: string): string {
  return `#${path}`;
}

// ---- Time in stage -------------------------------------------------------

type EntryProject = Pick<ProjectRow, 'stage' | 'created_at'>;
type EntryTransition = Pick<StageTransitionRow, 'to_stage' | 'created_at'>;

function instantMs(iso: string): number {
  const ms = Date.parse(iso);
  return Number.isNaN(ms) ? Number.NEGATIVE_INFINITY : ms;
}

/**
 * When the project entered its current stage: the newest transition into it
 * (of equal instants the first listed), else the project's own creation time.
 * Never `updated_at`, which any edit moves.
 */
export function stageEnteredAt(project: EntryProject, transitions: readonly EntryTransition[]): string {
  let best: EntryTransition | null = null;
  for (const t of transitions) {
    if (t.to_stage !== project.stage) continue;
    if (best == null || instantMs(t.created_at) > instantMs(best.created_at)) best = t;
  }
  return best ? best.created_at : project.created_at;
}

const DAY_MS = 86_400_000;

/** Calendar days in UTC between an instant and a date, never below 0; 23:59 to 00:01 the next day is 1 day. */
export function daysBetween(iso: string, date: Date): number {
  const from = Date.parse(iso);
  if (Number.isNaN(from)) return 0;
  const days = Math.floor(date.getTime() / DAY_MS) - Math.floor(from / DAY_MS);
  return Math.max(0, days);
}

export function daysInStage(
  project: EntryProject,
  transitions: readonly EntryTransition[],
  now: Date = new Date(),
): number {
  return daysBetween(stageEnteredAt(project, transitions), now);
}

export function isStalled(days: number): boolean {
  return days >= STALLED_AFTER_DAYS;
}

/** The tooltip of a card's day count. */
export function daysInStageTitle(days: number): string {
  return isStalled(days)
    ? `${counted(days, 'day')} in this stage — past the ${STALLED_AFTER_DAYS}-day mark.`
    : `${counted(days, 'day')} in this stage`;
}

// ---- The board -----------------------------------------------------------

type BoardProject = Pick<ProjectRow, 'stage' | 'status' | 'name'>;

export interface BoardColumn<P extends BoardProject = ProjectRow> {
  readonly stage: PipelineStage;
  readonly meta: StageMeta;
  readonly projects: readonly P[];
}

export interface Board<P extends BoardProject = ProjectRow> {
  /** Always seven, stages 1 to 7: an empty stage is a fact about the pipeline. */
  readonly columns: readonly BoardColumn<P>[];
  /** Not archived, stage outside 1..7: listed, never clamped into a column. */
  readonly unplaced: readonly P[];
  /** Held off the columns: the gate refuses to move them, so a card offering a move would lie. */
  readonly archived: readonly P[];
}

/** The same order as `localeCompare`, from one collator instead of one per comparison. */
const compareNames = new Intl.Collator().compare;

export function buildBoard<P extends BoardProject = ProjectRow>(
  projects: readonly P[],
  order: (project: P) => number = () => 0,
): Board<P> {
  const archived: P[] = [];
  const unplaced: P[] = [];
  const byStage = new Map<PipelineStage, P[]>(PIPELINE_STAGES.map((s) => [s, []]));
  for (const p of projects) {
    if (p.status === 'archived') archived.push(p);
    else if (!isPipelineStage(p.stage)) unplaced.push(p);
    else byStage.get(p.stage)!.push(p);
  }
  const columns = PIPELINE_STAGES.map((stage) => ({
    stage,
    meta: STAGE_META[stage - 1],
    projects: byStage
      .get(stage)!
      .map((p) => ({ p, rank: order(p) }))
      .sort((a, b) => b.rank - a.rank || compareNames(a.p.name, b.p.name))
      .map(({ p }) => p),
  }));
  return { columns, unplaced, archived };
}

// ---- The stage strip -----------------------------------------------------

export type StageNodeState = 'done' | 'current' | 'ahead';

export interface StageNode {
  readonly stage: PipelineStage;
  readonly meta: StageMeta;
  readonly state: StageNodeState;
  /** Times the project has entered this stage; 2 means it came back. */
  readonly visits: number;
  /** Bounces that landed here. */
  readonly bouncedIn: number;
  /** Bounces that left from here. */
  readonly bouncedOut: number;
}

export function stageStrip(
  project: Pick<ProjectRow, 'stage'>,
  transitions: readonly Pick<StageTransitionRow, 'from_stage' | 'to_stage'>[],
): StageNode[] {
  const visits = new Map<number, number>();
  const bouncedIn = new Map<number, number>();
  const bouncedOut = new Map<number, number>();
  const bump = (m: Map<number, number>, k: number) => m.set(k, (m.get(k) ?? 0) + 1);
  // The creation receipt (0 → 1) is a transition like any other, so it counts as a visit to stage 1.
  for (const t of transitions) {
    bump(visits, t.to_stage);
    if (BOUNCE_PAIRS.some((b) => b.from === t.from_stage && b.to === t.to_stage)) {
      bump(bouncedIn, t.to_stage);
      bump(bouncedOut, t.from_stage);
    }
  }
  return PIPELINE_STAGES.map((stage) => ({
    stage,
    meta: STAGE_META[stage - 1],
    state: stage < project.stage ? 'done' : stage === project.stage ? 'current' : 'ahead',
    visits: visits.get(stage) ?? 0,
    bouncedIn: bouncedIn.get(stage) ?? 0,
    bouncedOut: bouncedOut.get(stage) ?? 0,
  }));
}

// ---- Moves and who may make them -----------------------------------------

export interface Move {
  readonly from: PipelineStage;
  readonly to: PipelineStage;
  readonly bounce: boolean;
  readonly roles: readonly AppRole[];
}

/** A sanctioned bounce's roles, the forward table's for from + 1, and nobody for any other move. */
export function moveRoles(from: number, to: number): readonly AppRole[] {
  const bounce = BOUNCE_PAIRS.find((b) => b.from === from && b.to === to);
  if (bounce) return bounce.roles;
  if (to === from + 1 && isPipelineStage(to) && to !== 1) return FORWARD_ROLES[to];
  return [];
}

/** The forward move first, then every bounce leaving the stage, in the bounce table's order. */
export function movesFrom(from: number): Move[] {
  if (!isPipelineStage(from)) return [];
  const moves: Move[] = [];
  const next = from + 1;
  if (isPipelineStage(next)) moves.push({ from, to: next, bounce: false, roles: moveRoles(from, next) });
  for (const b of BOUNCE_PAIRS) {
    if (b.from === from) moves.push({ from, to: b.to, bounce: true, roles: b.roles });
  }
  return moves;
}

/** "nobody", one label, or "Owner, Developer or QA". */
export function joinRoleLabels(labels: readonly string[]): string {
  if (labels.length === 0) return 'nobody';
  if (labels.length === 1) return labels[0];
  return `${labels.slice(0, -1).join(', ')} or ${labels[labels.length - 1]}`;
}

/**
 * The sentence a disabled move control carries. It names the holder rather
 * than saying something is not allowed, so the pipeline teaches its rules by
 * being read.
 */
export function moveAuthoritySentence(
  move: Pick<Move, 'from' | 'to' | 'bounce' | 'roles'>,
  labelOf: (role: AppRole) => string,
): string {
  const who = joinRoleLabels(move.roles.map(labelOf));
  return move.bounce ? `${who} sends back ${move.from} → ${move.to}.` : `${who} advances to ${move.to}.`;
}

// ---- Evidence receipts as chips ------------------------------------------

export interface EvidenceChip {
  readonly key: string;
  readonly label: string;
  /** Empty for a flag whose presence is its meaning. */
  readonly value: string;
}

const CHIP_LABELS: Readonly<Record<string, string>> = {
  brief_version: 'brief',
  spec_version: 'spec',
  plan_url: 'plan',
  plan_approved_at: 'plan approved',
  permission_asks_surfaced_at: 'permission asks',
  v1_verified_at: 'V1 verified',
  run_number: 'run',
  commit_sha: 'commit',
  branch: 'branch',
  qa_run_number: 'QA run',
  qa_verdict: 'QA verdict',
  handoff_version: 'handoff v',
  handoff_status: 'handoff status',
  launched_at: 'launched',
};

// Record ids are noise in a timeline (the record is one click away), and the
// bounce and its stages are drawn by the history row itself.
const HIDDEN_CHIP_KEYS: ReadonlySet<string> = new Set([
  'brief_id',
  'internal_test_id',
  'qa_report_id',
  'release_handoff_id',
  'spec_sha',
  'plan_approved_by',
  'v1_verified_by',
  'launched_by',
  'v1_verified_note',
  'from_stage',
  'to_stage',
  'bounce',
]);

// A receipt stores its times as the backend writes them; a person reads them in the house formats.
const ISO_INSTANT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})$/;
const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;

function readableWhen(text: string): string {
  if (ISO_INSTANT.test(text)) return houseDateTime(text);
  if (ISO_DATE.test(text)) return houseDate(text);
  return text;
}

export function evidenceChips(receipt: Readonly<Record<string, unknown>> | null | undefined): EvidenceChip[] {
  if (receipt == null || typeof receipt !== 'object') return [];
  const chips: EvidenceChip[] = [];
  for (const [key, raw] of Object.entries(receipt)) {
    if (HIDDEN_CHIP_KEYS.has(key)) continue;
    if (raw == null || raw === '') continue;
    const text =
      typeof raw === 'string' || typeof raw === 'number' || typeof raw === 'boolean' ? String(raw) : JSON.stringify(raw);
    const value = raw === true ? '' : key === 'commit_sha' ? text.slice(0, 7) : readableWhen(text);
    chips.push({ key, label: CHIP_LABELS[key] ?? key.replaceAll('_', ' '), value });
  }
  return chips;
}

// ---- Bounce notes ----------------------------------------------------------

/** The move dialog's own floor: a bare "no" is non-empty and is not a reason someone can act on weeks later. */
export const BOUNCE_NOTE_MIN_CHARS = 12;

export type NoteProblem = 'empty' | 'too-short';

export const NOTE_PROBLEM_MESSAGES: Readonly<Record<NoteProblem, string>> = {
  empty: 'A bounce carries its reason — the gate refuses a bounce with no note.',
  'too-short': `Say what has to change, in a sentence someone else can act on (at least ${BOUNCE_NOTE_MIN_CHARS} characters).`,
};

export function validateBounceNote(note: string | null | undefined): NoteProblem | null {
  const trimmed = (note ?? '').trim();
  if (trimmed === '') return 'empty';
  if (Array.from(trimmed).length < BOUNCE_NOTE_MIN_CHARS) return 'too-short';
  return null;
}
