// Which operating system the page runs on, and the words that follow from it.
// Nothing is memoised, so a detection error can never be frozen into module state.

export type Platform = 'macos' | 'windows' | 'linux';
export type ModKeyLabel = 'Cmd' | 'Ctrl';
export type RevealLabel = 'Reveal in Finder' | 'Show in Explorer' | 'Show in Files';

interface NavigatorWithUaData {
  readonly platform?: string;
  readonly userAgent?: string;
  readonly userAgentData?: { readonly platform?: string };
}

function platformText(): string {
  if (typeof navigator === 'undefined') return '';
  const nav = navigator as NavigatorWithUaData;
  return [nav.userAgentData?.platform, nav.platform, nav.userAgent]
    .filter((part): part is string => typeof part === 'string' && part !== '')
    .join(' ')
    .toLowerCase();
}

export function platform(): Platform {
  const text = platformText();
  // Tested first: a macOS user agent never contains "win", but others may mention compatibility.
  if (text.includes('mac') || text.includes('darwin') || text.includes('iphone')) return 'macos';
  if (text.includes('win')) return 'windows';
  return 'linux';
}

export function isMac(): boolean {
  return platform() === 'macos';
}

/** The primary modifier as a word; the keyboard-key primitive turns "Cmd" into the symbol. */
export function modKeyLabel(): ModKeyLabel {
  return isMac() ? 'Cmd' : 'Ctrl';
}

/** The label of every action that shows a file where it lives. */
export function revealLabel(): RevealLabel {
  switch (platform()) {
    case 'macos':
      return 'Reveal in Finder';
    case 'windows':
      return 'Show in Explorer';
    case 'linux':
      return 'Show in Files';
  }
}
