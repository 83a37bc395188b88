// A box an archived file is read in. It is reached by Tab, and once focused
// it takes the keys of a reader on its own: Home and End (with or without
// Ctrl) go to the text's start and end, which the desktop's web view does
// not do for a box; the arrows and the page keys scroll it as they scroll
// any focused box. The wheel scrolls it and stops at its ends instead of
// moving the page behind.
import { useEffect, useRef, type KeyboardEvent, type ReactNode, type Ref } from 'react';
import { cn } from '@/lib/cn';

export interface ReaderPaneProps {
  /** The region's accessible name. */
  label: string;
  /** Focused when the dialog holding it opens. */
  autoFocus?: boolean;
  className?: string;
  ref?: Ref<HTMLDivElement>;
  children: ReactNode;
}

export function ReaderPane({ label, autoFocus = false, className, ref, children }: ReaderPaneProps) {
  // Holds the view at the end while the text grows under it; let go on the reader's next key, wheel or press.
  const endHold = useRef<ResizeObserver | null>(null);
  const letGo = () => {
    endHold.current?.disconnect();
    endHold.current = null;
  };
  useEffect(() => letGo, []);

  // A long plain text is drawn in blocks that take their real height only
  // once they come near the view, which is a frame or two after the view
  // reaches them (and a late font lays the text out again): the end is held
  // while the text grows or shrinks, so the first trip there ends at the last line.
  const toEnd = (el: HTMLElement) => {
    el.scrollTop = el.scrollHeight;
    if (typeof ResizeObserver === 'undefined') return;
    const hold = new ResizeObserver(() => {
      el.scrollTop = el.scrollHeight;
    });
    for (const child of el.children) hold.observe(child);
    endHold.current = hold;
  };

  const keyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    letGo();
    if (event.altKey || event.metaKey || event.shiftKey) return;
    const el = event.currentTarget;
    if (event.key === 'Home') {
      event.preventDefault();
      el.scrollTop = 0;
    } else if (event.key === 'End') {
      event.preventDefault();
      toEnd(el);
    }
  };

  return (
    <div
      ref={ref}
      role="region"
      aria-label={label}
      tabIndex={0}
      data-autofocus={autoFocus ? '' : undefined}
      onKeyDown={keyDown}
      onWheel={letGo}
      onPointerDown={letGo}
      className={cn('min-h-0 overflow-y-auto overscroll-contain rounded-md', className)}
    >
      {children}
    </div>
  );
}
