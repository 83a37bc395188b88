import { useLayoutEffect, type RefObject } from 'react';

/**
 * Runs `measure` once the element is laid out, again whenever its box
 * resizes, and again when the house fonts arrive (they may draw wider than
 * the fallback the first measure saw). `key` is what makes a new measure
 * due besides those, such as the text being measured.
 */
export function useRemeasure<T extends HTMLElement>(ref: RefObject<T | null>, measure: (el: T) => void, key: unknown) {
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const run = () => measure(el);
    run();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(run);
    observer?.observe(el);
    const fonts = document.fonts;
    fonts?.addEventListener?.('loadingdone', run);
    return () => {
      observer?.disconnect();
      fonts?.removeEventListener?.('loadingdone', run);
    };
    // `measure` is read afresh with each key; a new closure alone is no reason to re-measure.
  }, [ref, key]);
}
