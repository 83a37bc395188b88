// Outside pages open in the system browser; without the shell, in a new tab.
import { NotInShellError, opener } from '@/lib/shell';

/**
 * Opens an outside page. False when the shell refused it: it opens an address
 * only shortly after the person's own click or key press, and makes no second
 * window, so nothing opened and the caller should say so.
 */
export async function openExternal(href: string): Promise<boolean> {
  try {
    await opener.openUrl(href);
    return true;
  } catch (refused) {
    if (!(refused instanceof NotInShellError)) return false;
  }
  try {
    window.open(href, '_blank', 'noopener,noreferrer');
    return true;
  } catch {
    return false;
  }
}
