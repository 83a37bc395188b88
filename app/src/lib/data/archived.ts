// Archived projects: put away, never erased. Registers hold them out of their
// default view behind a disclosure that says how many are hidden, and a direct
// link to archived work still renders, marked.
import type { ProjectStatus } from '@/lib/supabase';

/** Anything with a project status. */
export interface ArchivableProject {
  readonly status: ProjectStatus;
}

export interface ArchivedPartition<T> {
  readonly live: T[];
  readonly archived: T[];
}

/** The word the registers' marker and the project screen's status badge print. */
export const ARCHIVED_LABEL = 'archived';

export const ARCHIVED_MEANING = 'Archived work is put away, not deleted — every version is still here to read.';

export function isArchived(project: ArchivableProject): boolean {
  return project.status === 'archived';
}

/**
 * Splits rows by their project's status, each half in input order. `status`
 * maps a row to its status holder, so rows that hang off a project (brief
 * index entries) split the same way as project rows.
 */
export function partitionArchived<T>(rows: readonly T[], status: (row: T) => ArchivableProject): ArchivedPartition<T> {
  const live: T[] = [];
  const archived: T[] = [];
  for (const row of rows) (isArchived(status(row)) ? archived : live).push(row);
  return { live, archived };
}

export function archivedToggleLabel(count: number, shown: boolean): string {
  return `${shown ? 'Hide' : 'Show'} archived (${count})`;
}

/** The tail of a register's count line; empty when nothing is archived. */
export function archivedMetaSuffix(count: number): string {
  return count === 0 ? '' : ` · ${count} archived`;
}

/** For a register whose every row is archived, where the ordinary empty-state sentence would be untrue. */
export function allArchivedSentence(count: number, noun: string): string {
  return count === 1 ? `1 ${noun} belongs to an archived project.` : `${count} ${noun}s belong to archived projects.`;
}

export function allArchivedProjectsSentence(count: number): string {
  return count === 1 ? '1 project is archived.' : `${count} projects are archived.`;
}
