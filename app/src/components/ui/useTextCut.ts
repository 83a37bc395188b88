import { useRef, useState } from 'react';
import { useRemeasure } from './useRemeasure';

/**
 * Whether the element's text is cut short (it lays out wider than its box),
 * followed as the box resizes: a tooltip that repeats the text is for a cut
 * text only.
 */
export function useTextCut<T extends HTMLElement>(text: string) {
  const ref = useRef<T>(null);
  const [cut, setCut] = useState(false);
  useRemeasure(ref, (el) => setCut(el.scrollWidth > el.clientWidth), text);
  return { ref, cut };
}
