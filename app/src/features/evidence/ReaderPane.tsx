// A box an archived file is read in. It is reached by Tab, and once focused
// it takes the keys of a reader on its own: Home and End (with or without
// Ctrl) go to the text's start and end, which the desktop's web view does
// not do for a box; the arrows and the page keys scroll it as they scroll
// any focused box. The wheel scrolls it and stops at its ends instead of
// moving the page behind.
import { useRef, type KeyboardEvent, type ReactNode } from 'react';
import { cn } from '@/lib/cn';

export interface ReaderPaneProps {
  /** The region's accessible name. */
  label: string;
  /** Focused when the dialog holding it opens. */
  autoFocus?: boolean;
  className?: string;
  children: ReactNode;
}

/** Frames the end is followed for: each draws the blocks it reaches, which moves the end. */
const END_FRAMES = 30;

export function ReaderPane({ label, autoFocus = false, className, children }: ReaderPaneProps) {
  // Moves on every key, wheel and press, so a trip to the end stops once the reader moves on.
  const moves = useRef(0);

  // A long plain text is drawn in blocks that take their real height only
  // once they come near the view: the end is followed, frame by frame, until
  // it holds still.
  const toEnd = (el: HTMLElement) => {
    const trip = moves.current;
    let frames = 0;
    let height = -1;
    const step = () => {
      if (moves.current !== trip || !el.isConnected) return;
      el.scrollTop = el.scrollHeight;
      if (el.scrollHeight === height || (frames += 1) > END_FRAMES) return;
      height = el.scrollHeight;
      requestAnimationFrame(step);
    };
    step();
  };

  const keyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    moves.current += 1;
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
  const moved = () => {
    moves.current += 1;
  };

  return (
    <div
      role="region"
      aria-label={label}
      tabIndex={0}
      data-autofocus={autoFocus ? '' : undefined}
      onKeyDown={keyDown}
      onWheel={moved}
      onPointerDown={moved}
      className={cn('min-h-0 overflow-y-auto overscroll-contain rounded-md', className)}
    >
      {children}
    </div>
  );
}
