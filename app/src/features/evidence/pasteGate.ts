// While a long paste is on its way into the import box, nothing typed may
// land in it: a key that would change the text is refused and counted, so
// the dialog can say so, and keys that only move, select or copy stay free.
import { counted } from '@/lib/format';

/** Whether a key press would change a text box's text. */
export function editsText(key: { key: string; ctrlKey: boolean; metaKey: boolean }): boolean {
  if (key.ctrlKey || key.metaKey) return ['v', 'x', 'z', 'y'].includes(key.key.toLowerCase());
  return key.key.length === 1 || key.key === 'Enter' || key.key === 'Backspace' || key.key === 'Delete';
}

/** The line under the box while a long paste comes in. */
export const TYPING_WAITS = 'Typing waits until the paste is in.';

/** The line once it is in, when keys typed meanwhile were refused. */
export function refusedKeysLine(n: number): string {
  return `${counted(n, 'key')} typed while the paste came in ${n === 1 ? 'was' : 'were'} not added.`;
}
