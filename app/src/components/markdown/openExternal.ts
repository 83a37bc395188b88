// Outward links leave through the shell's opener, so the web view itself
// never navigates away; a browser session opens a fresh window that learns
// nothing about the page it came from.
import { isDesktopShell, opener } from '@/lib/shell';

export function openExternal(href: string): void {
  if (isDesktopShell()) {
    void opener.openUrl(href).catch(() => undefined);
    return;
  }
  window.open(href, '_blank', 'noopener,noreferrer');
}

/** Shows a file of the clone in the file manager; nothing outside the shell. */
export function revealInFiles(path: string): void {
  if (!isDesktopShell()) return;
  void opener.revealItemInDir(path).catch(() => undefined);
}
