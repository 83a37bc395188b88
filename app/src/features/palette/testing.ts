import type { Command } from './model';

/** A command with only what a test names; the rest plain. */
export function command(over: Partial<Command> & Pick<Command, 'id' | 'title'>): Command {
  return { kind: 'navigate', group: 'Go to', keywords: [], icon: 'compass', target: { to: '/pipeline' }, ...over };
}
