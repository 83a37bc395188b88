import { useLayoutEffect, useRef, useState } from 'react';

/**
 * Measures a control's trailing slot before the first paint and again
 * whenever it resizes, and answers the end padding that keeps the value
 * clear of it: the width plus 8 px of inset and 8 px of air.
 */
export function useTrailingPadding(present: boolean) {
  const slotRef = useRef<HTMLSpanElement>(null);
  const [width, setWidth] = useState(0);

  useLayoutEffect(() => {
    const slot = slotRef.current;
    if (!present || !slot) {
      setWidth(0);
      return;
    }
    const measure = () => setWidth(Math.round(slot.getBoundingClientRect().width));
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(slot);
    return () => observer.disconnect();
  }, [present]);

  const paddingInlineEnd = present && width > 0 ? width + 16 : undefined;
  return { slotRef, paddingInlineEnd };
}
