// One autosave controller per document. Switching documents hands the old
// controller its last keystrokes first, so the pending text lands on the
// document it was typed into, and only then lets it go.
import { useEffect, useRef, useState } from 'react';
import { IDLE_SAVE_STATE, createAutosave, type AutosaveController, type SaveState } from '@/features/brief/editor/autosave';

export const AUTOSAVE_DELAY_MS = 800;

export function retire<T>(controller: AutosaveController<T>, settled: () => boolean): void {
  controller.flush();
  if (!controller.pending()) controller.dispose();
  else {
    const poll = setInterval(() => {
      if (!settled()) return;
      clearInterval(poll);
      controller.dispose();
    }, 50);
  }
}

export function useDocAutosave(docId: string, save: (docId: string, content: string) => Promise<string>) {
  const [state, setState] = useState<SaveState>(IDLE_SAVE_STATE);
  const saveRef = useRef(save);
  saveRef.current = save;
  const [controller, setController] = useState<AutosaveController<string> | null>(null);

  useEffect(() => {
    let current = true;
    const made = createAutosave<string>({
      delay: AUTOSAVE_DELAY_MS,
      // The id is fixed for this controller: a late save still writes its own document.
      save: (content) => saveRef.current(docId, content),
      onState: (next) => {
        if (current) setState(next);
      },
      describe: (err) => ({
        message: err instanceof Error && err.message.trim() !== '' ? err.message : 'The document could not be saved.',
        conflict: false,
      }),
    });
    setController(made);
    setState(IDLE_SAVE_STATE);
    return () => {
      current = false;
      retire(made, () => !made.pending());
    };
  }, [docId]);

  return { controller, state };
}
