import { usePalette } from '@/features/palette/PaletteProvider';
import { modKeyLabel, type ModKeyLabel } from '@/lib/platform';

export interface CommandShortcut {
  /** Opens the command palette. */
  open: () => void;
  modLabel: ModKeyLabel;
}

/** The bar's way into the palette; the key that opens it belongs to the palette provider. */
export function useCommandShortcut(): CommandShortcut {
  return { open: usePalette().open, modLabel: modKeyLabel() };
}
