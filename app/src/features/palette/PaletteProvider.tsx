import { Suspense, createContext, lazy, memo, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { whenIdle } from '@/lib/idle';
import { isMac } from '@/lib/platform';
import { isPaletteShortcut } from './keys';
import type { PaletteApi } from './model';

const PaletteContext = createContext<PaletteApi | null>(null);

// The dialog, with every command source and the bundled documents it
// searches, is its own chunk: fetched once the page is first idle, so its
// parse stays out of the first screen's paint yet it is there by the first
// shortcut (one pressed sooner fetches it at once). The sign-in screen
// never carries it.
// Memoised: the frame is drawn again on every navigation, and a closed
// palette drawn with it would re-check its reads against the new screen's
// and be drawn once more in a commit of its own.
const CommandPalette = lazy(() => import('./CommandPalette').then((m) => ({ default: memo(m.CommandPalette) })));

// Outside a provider the verbs do nothing, so a top bar drawn without the frame still works.
const STAND_BY: PaletteApi = { isOpen: false, open: () => {}, close: () => {} };

/** Owns the palette's open state and the only listener for its shortcut; renders the dialog after the children. */
export function PaletteProvider({ children }: { children: ReactNode }) {
  const [isOpen, setOpen] = useState(false);
  // Once fetched the dialog stays mounted, so a close still plays out.
  const [wanted, setWanted] = useState(false);
  if (isOpen && !wanted) setWanted(true);
  const open = useCallback(() => setOpen(true), []);
  const close = useCallback(() => setOpen(false), []);

  useEffect(() => whenIdle(() => setWanted(true)), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isPaletteShortcut(event, isMac())) return;
      event.preventDefault();
      // The shortcut pressed again closes it.
      setOpen((was) => !was);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const api = useMemo<PaletteApi>(() => ({ isOpen, open, close }), [isOpen, open, close]);
  return (
    <PaletteContext.Provider value={api}>
      {children}
      {wanted ? (
        <Suspense fallback={null}>
          <CommandPalette open={isOpen} onClose={close} />
        </Suspense>
      ) : null}
    </PaletteContext.Provider>
  );
}

export function usePalette(): PaletteApi {
  return useContext(PaletteContext) ?? STAND_BY;
}
