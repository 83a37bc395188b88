import { useNavigate } from '@tanstack/react-router';
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { usePalette } from '@/features/palette/PaletteProvider';
import {
  CHORD_TIMEOUT_MS,
  INITIAL_SHORTCUT_STATE,
  isTypingTarget,
  reduceShortcut,
  type ShortcutState,
  type ShortcutsApi,
} from './model';
import { ShortcutsHelp } from './ShortcutsHelp';

const ShortcutsContext = createContext<ShortcutsApi | null>(null);

// A control rendered without the frame does nothing rather than failing.
const INERT: ShortcutsApi = { isHelpOpen: false, openHelp: () => {}, closeHelp: () => {} };

/** Owns the one window-wide listener for "?" and the "g" jumps; stands aside while the palette is open. */
export function ShortcutsProvider({ children }: { children: ReactNode }) {
  const palette = usePalette();
  const navigate = useNavigate();
  const [isHelpOpen, setHelpOpen] = useState(false);
  // The pending chord is not rendered state: changing it never re-renders the frame.
  const chord = useRef<ShortcutState>(INITIAL_SHORTCUT_STATE);
  const paletteOpen = palette.isOpen;

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stopTimer = () => {
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
    };
    const onKey = (event: KeyboardEvent) => {
      // Then "g" and "?" are characters typed into the palette's field.
      if (paletteOpen) return;
      if (isTypingTarget(event.target)) return;
      const { state, outcome } = reduceShortcut(chord.current, event);
      chord.current = state;
      stopTimer();
      if (state.pending !== null) {
        timer = setTimeout(() => {
          chord.current = INITIAL_SHORTCUT_STATE;
          timer = undefined;
        }, CHORD_TIMEOUT_MS);
      }
      if (outcome.kind === 'none') return;
      event.preventDefault();
      if (outcome.kind === 'help') setHelpOpen((was) => !was);
      else void navigate({ to: outcome.to } as never);
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      // A "g" pressed just before the palette opened is forgotten.
      stopTimer();
      chord.current = INITIAL_SHORTCUT_STATE;
    };
  }, [paletteOpen, navigate]);

  const openHelp = useCallback(() => setHelpOpen(true), []);
  const closeHelp = useCallback(() => setHelpOpen(false), []);
  const api = useMemo<ShortcutsApi>(() => ({ isHelpOpen, openHelp, closeHelp }), [isHelpOpen, openHelp, closeHelp]);
  return (
    <ShortcutsContext.Provider value={api}>
      {children}
      <ShortcutsHelp open={isHelpOpen} onClose={closeHelp} />
    </ShortcutsContext.Provider>
  );
}

export function useShortcuts(): ShortcutsApi {
  return useContext(ShortcutsContext) ?? INERT;
}
