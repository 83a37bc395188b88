// The board's derivations: the header's four numbers, the greeting, a
// project's agreement chip and the card's assignees. Pure; the board screen
// and the home hub render them.
import type { ProjectRow } from '@/lib/supabase';
import { isStalled } from './model';

export interface BoardStats {
  /** Projects on the board: every project read that is not archived. */
  readonly live: number;
  /** Not archived, at stages 2 to 5. */
  readonly inFlight: number;
  /** Not archived, days known and stalled. */
  readonly stalled: number;
  readonly longest: { readonly days: number; readonly name: string } | null;
  /**
   * Some project on the board has no known wait yet (its history has not
   * answered): `stalled` and `longest` are then partial, not figures to show.
   */
  readonly waitsPending: boolean;
}

type StatsProject = Pick<ProjectRow, 'id' | 'name' | 'stage' | 'status'>;

/**
 * Archived projects are held off the board and count in no tile: "Active"
 * says "Projects on the board", so it counts the columns and the unplaced.
 */
export function boardStats(projects: readonly StatsProject[], days: ReadonlyMap<string, number>): BoardStats {
  let live = 0;
  let inFlight = 0;
  let stalled = 0;
  let longest: { days: number; name: string } | null = null;
  let waitsPending = false;
  for (const p of projects) {
    if (p.status === 'archived') continue;
    live += 1;
    if (p.stage >= 2 && p.stage <= 5) inFlight += 1;
    const d = days.get(p.id);
    if (d === undefined) {
      waitsPending = true;
      continue;
    }
    if (isStalled(d)) stalled += 1;
    // Strictly greater: of equal waits the first read keeps the place.
    if (longest === null || d > longest.days) longest = { days: d, name: p.name };
  }
  return { live, inFlight, stalled, longest, waitsPending };
}

export function greetingFor(at: Date): string {
  const hour = at.getHours();
  if (hour < 12) return 'Good morning';
  if (hour < 18) return 'Good afternoon';
  return 'Good evening';
}

export type AgreementChip = 'draft' | 'sent' | 'awaiting countersign' | 'signed';

export function agreementChip(status: string, countersigned: boolean): AgreementChip | null {
  switch (status) {
    case 'draft':
      return 'draft';
    case 'sent':
    case 'viewed':
      return 'sent';
    case 'signed':
      // Signed by the client, waiting on the studio: the state that most often needs somebody to act.
      return countersigned ? 'signed' : 'awaiting countersign';
    default:
      return null;
  }
}

interface ContractForChip {
  readonly id: string;
  readonly project_id: string | null;
  readonly status: string;
}

/**
 * Each project's chip from its newest contract whose status yields one;
 * `contracts` come newest first, and a declined or void contract leaves the
 * project open for an older one. A signed contract outside `countersigned`
 * still awaits the studio's signature.
 */
export function agreementChips(
  contracts: readonly ContractForChip[],
  countersigned: ReadonlySet<string>,
): Map<string, AgreementChip> {
  const chips = new Map<string, AgreementChip>();
  for (const c of contracts) {
    if (c.project_id == null || chips.has(c.project_id)) continue;
    const chip = agreementChip(c.status, countersigned.has(c.id));
    if (chip !== null) chips.set(c.project_id, chip);
  }
  return chips;
}

export interface Assignee {
  readonly id: string;
  readonly name: string;
}

/** The CM, then the developer; one person holding both appears once, and a departed person not at all. */
export function cardAssignees(
  project: Pick<ProjectRow, 'cm_id' | 'dev_id'>,
  people: ReadonlyMap<string, string> | undefined,
): Assignee[] {
  if (!people) return [];
  const out: Assignee[] = [];
  for (const id of [project.cm_id, project.dev_id]) {
    if (id == null || out.some((a) => a.id === id)) continue;
    const name = people.get(id);
    if (name !== undefined) out.push({ id, name });
  }
  return out;
}

/** "1 project has" / "3 projects have" … the header's stall sentence. */
export function stalledSentence(count: number): string {
  return `${count} ${count === 1 ? 'project has' : 'projects have'} been sitting in the same stage past the stall line. Each column sorts its longest wait to the top.`;
}

/** The warn line under the lanes, or null when every project has a column. */
export function unplacedSentence(names: readonly string[]): string | null {
  if (names.length === 0) return null;
  const one = names.length === 1;
  return (
    `${names.length}${one ? ' project' : ' projects'} ${one ? 'sits' : 'sit'} at a stage this build does not know about, ` +
    `so the board cannot place ${one ? 'it' : 'them'}: ${names.join(', ')}.`
  );
}

/** Rows that name a project, grouped by it; rows naming none are left out. */
export function rowsByProject<T extends { readonly project_id: string | null }>(rows: readonly T[]): Map<string, T[]> {
  const map = new Map<string, T[]>();
  for (const row of rows) {
    if (row.project_id == null) continue;
    const list = map.get(row.project_id);
    if (list) list.push(row);
    else map.set(row.project_id, [row]);
  }
  return map;
}
