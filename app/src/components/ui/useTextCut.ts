import { useLayoutEffect, useRef, useState } from 'react';

/**
 * Whether the element's text is cut short (it lays out wider than its box),
 * followed as the box resizes: a tooltip that repeats the text is for a cut
 * text only.
 */
export function useTextCut<T extends HTMLElement>(text: string) {
  const ref = useRef<T>(null);
  const [cut, setCut] = useState(false);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const check = () => setCut(el.scrollWidth > el.clientWidth);
    check();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(check);
    observer?.observe(el);
    // The house fonts may arrive after the first check and draw wider.
    const fonts = document.fonts;
    fonts?.addEventListener?.('loadingdone', check);
    return () => {
      observer?.disconnect();
      fonts?.removeEventListener?.('loadingdone', check);
    };
  }, [text]);
  return { ref, cut };
}
