import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { isMac } from '@/lib/platform';
import { CommandPalette } from './CommandPalette';
import { isPaletteShortcut } from './keys';
import type { PaletteApi } from './model';

const PaletteContext = createContext<PaletteApi | null>(null);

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
      <CommandPalette open={isOpen} onClose={close} />
    </PaletteContext.Provider>
  );
}

export function usePalette(): PaletteApi {
  return useContext(PaletteContext) ?? STAND_BY;
}
