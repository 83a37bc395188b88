// A file of a few megabytes can hold thousands of findings, rows or ids: a
// screen draws the first of them and counts the rest, and the archived
// file, which holds every one, is a disclosure away.
import { formatCount } from '@/lib/format';

/** Rows of a list drawn on the confirm screen: findings, problems, env rows, extras. */
export const LIST_LIMIT = 50;
/** Ids or names joined on one line. */
export const JOINED_LIMIT = 12;

export interface Bounded<T> {
  readonly shown: readonly T[];
  /** How many were left undrawn. */
  readonly more: number;
}

export function bounded<T>(items: readonly T[], limit: number): Bounded<T> {
  return items.length <= limit ? { shown: items, more: 0 } : { shown: items.slice(0, limit), more: items.length - limit };
}

export const andMore = (count: number) => `and ${formatCount(count)} more`;

/** The first `JOINED_LIMIT` texts joined with `separator`, then how many more there are. */
export function joinBounded(texts: readonly string[], separator: string): string {
  const { shown, more } = bounded(texts, JOINED_LIMIT);
  return more === 0 ? shown.join(separator) : `${shown.join(separator)}${separator}${andMore(more)}`;
}

/** The line under a bounded list; nothing when the whole list is drawn. */
export function MoreLine({ count }: { count: number }) {
  if (count === 0) return null;
  return <p className="text-sm text-fg-muted">{andMore(count)}</p>;
}
