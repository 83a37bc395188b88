import type { KeyboardEvent } from 'react';

/** Enter alone, not ending a composition (an input method's own Enter) and not already taken. */
export function isPlainEnter(event: KeyboardEvent): boolean {
  if (event.key !== 'Enter' || event.shiftKey || event.altKey || event.ctrlKey || event.metaKey) return false;
  return !event.nativeEvent.isComposing && !event.defaultPrevented;
}
