// The key between a row's answer and its "Why … is asked" help. The help is
// out of the Tab order, so the key is the keyboard's one way there, and the
// same key (or Escape) is the way back: focus left on the help would take the
// next letters typed for the app's single-key shortcuts.
import { useRef, type FocusEvent, type KeyboardEvent } from 'react';

/** The key that takes focus from a row's answer to its help, and back. */
export const ROW_HELP_KEY = 'F1';

interface Caret {
  start: number;
  end: number;
  direction: 'forward' | 'backward' | 'none';
}

interface Origin {
  help: HTMLElement;
  answer: HTMLElement;
  caret: Caret | null;
}

// Only text boxes have a caret to keep; the others (an email box among them)
// answer null or throw.
function caretOf(el: HTMLElement): Caret | null {
  if (!(el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement)) return null;
  try {
    const { selectionStart: start, selectionEnd: end, selectionDirection } = el;
    if (start === null || end === null) return null;
    return { start, end, direction: selectionDirection ?? 'none' };
  } catch {
    return null;
  }
}

function putBack({ answer, caret }: Origin) {
  answer.focus();
  if (!caret || !(answer instanceof HTMLInputElement || answer instanceof HTMLTextAreaElement)) return;
  try {
    answer.setSelectionRange(caret.start, caret.end, caret.direction);
  } catch {
    // The box changed type meanwhile; the focus is back all the same.
  }
}

/**
 * The row's key handler and the help button's blur handler. The answer the
 * key was pressed in is remembered until focus leaves the help, so a help
 * opened with the pointer has no answer to go back to and keeps its focus.
 */
export function useRowHelp() {
  const origin = useRef<Origin | null>(null);

  const onRowKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.metaKey || event.ctrlKey || event.altKey || event.shiftKey) return;
    const help = event.currentTarget.querySelector<HTMLElement>('[data-row-help]');
    const target = event.target;
    if (!help || !(target instanceof HTMLElement)) return;
    if (target === help) {
      if (event.key !== ROW_HELP_KEY && event.key !== 'Escape') return;
      // F1 is the web view's own help key otherwise; Escape keeps its default.
      if (event.key === ROW_HELP_KEY) event.preventDefault();
      const from = origin.current;
      origin.current = null;
      if (from && from.help === help && from.answer.isConnected) putBack(from);
      return;
    }
    if (event.key !== ROW_HELP_KEY) return;
    event.preventDefault();
    origin.current = { help, answer: target, caret: caretOf(target) };
    help.focus();
  };

  const onHelpBlur = (event: FocusEvent<HTMLElement>) => {
    if (origin.current?.help === event.currentTarget) origin.current = null;
  };

  return { onRowKeyDown, onHelpBlur };
}
