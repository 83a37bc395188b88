import { Suspense, createContext, lazy, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { isMac } from '@/lib/platform';
import { isPaletteShortcut } from './keys';
import type { PaletteApi } from './model';

const PaletteContext = createContext<PaletteApi | null>(null);

// The dialog, with every command source and the bundled documents it
// searches, is its own chunk: fetched as the frame first mounts, so it is
// there by the first shortcut and the sign-in screen never carries it.
const CommandPalette = lazy(() => import('./CommandPalette').then((m) => ({ default: m.CommandPalette })));

// Outside a provider the verbs do nothing, so a top bar drawn without the frame still works.
const STAND_BY: PaletteApi = { isOpen: false, open: () => {}, close: () => {} };

/** Owns the palette's open state and the only listener for its shortcut; renders the dialog after the children. */
export function PaletteProvider({ children }: { children: ReactNode }) {
  const [isOpen, setOpen] = useState(false);
  const open = useCallback(() => setOpen(true), []);
  const close = useCallback(() => setOpen(false), []);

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
      <Suspense fallback={null}>
        <CommandPalette open={isOpen} onClose={close} />
      </Suspense>
    </PaletteContext.Provider>
  );
}

export function usePalette(): PaletteApi {
  return useContext(PaletteContext) ?? STAND_BY;
}
