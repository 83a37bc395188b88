// Outside pages open in the system browser; without the shell, in a new tab.
import { opener } from '@/lib/shell';

export async function openExternal(href: string): Promise<void> {
  try {
    await opener.openUrl(href);
  } catch {
    try {
      window.open(href, '_blank', 'noopener,noreferrer');
    } catch {
      // Nothing more to try; the address stays on screen.
    }
  }
}
