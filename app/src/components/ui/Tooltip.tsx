import {
  cloneElement,
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ReactElement,
  type ReactNode,
} from 'react';
import { cn } from '@/lib/cn';

export interface TooltipProps {
  content: ReactNode;
  /** Exactly one focusable element. */
  children: ReactElement<{ 'aria-describedby'?: string }>;
  placement?: 'top' | 'bottom' | 'start' | 'end';
  delay?: number;
  disabled?: boolean;
  /** Goes to the bubble, not the wrapper. */
  className?: string;
  /**
   * Placed on the viewport from the trigger's box when it opens, so a
   * scrolling ancestor (the rail's column) cannot clip it nor a later column
   * cover it, and kept inside the viewport.
   */
  floating?: boolean;
  /** The trigger fills its line, as a row of a list does, instead of sitting inline. */
  fill?: boolean;
}

const PLACEMENT = {
  top: 'bottom-full left-1/2 mb-2 -translate-x-1/2',
  bottom: 'top-full left-1/2 mt-2 -translate-x-1/2',
  start: 'end-full top-1/2 me-2 -translate-y-1/2',
  end: 'start-full top-1/2 ms-2 -translate-y-1/2',
} as const;

type Placement = keyof typeof PLACEMENT;

// Floating bubbles carry only the centring shift; the offset is computed.
const FLOATING_SHIFT = {
  top: '-translate-x-1/2 -translate-y-full',
  bottom: '-translate-x-1/2',
  start: '-translate-x-full -translate-y-1/2',
  end: '-translate-y-1/2',
} as const;

const GAP_PX = 8;
/** The least room a floating bubble keeps from the viewport's edges. */
const EDGE_PX = 8;

/** Where a floating bubble's anchor point sits, from the trigger's box on the viewport. */
export function floatingAnchor(box: DOMRect, placement: Placement): { top: number; left: number } {
  const midX = box.left + box.width / 2;
  const midY = box.top + box.height / 2;
  switch (placement) {
    case 'top':
      return { top: box.top - GAP_PX, left: midX };
    case 'bottom':
      return { top: box.bottom + GAP_PX, left: midX };
    case 'start':
      return { top: midY, left: box.left - GAP_PX };
    case 'end':
      return { top: midY, left: box.right + GAP_PX };
  }
}

export interface FloatingFit {
  placement: Placement;
  top: number;
  left: number;
}

/**
 * Where a floating bubble of this size goes so it shows whole: above or
 * below flips to the other side when its own side has no room and the other
 * has, and the bubble then slides along its side to stay inside the viewport.
 */
export function fitFloating(
  size: { width: number; height: number },
  box: DOMRect,
  placement: Placement,
  viewport: { width: number; height: number },
): FloatingFit {
  let side = placement;
  const above = box.top - GAP_PX - size.height >= EDGE_PX;
  const below = box.bottom + GAP_PX + size.height <= viewport.height - EDGE_PX;
  if (side === 'top' && !above && below) side = 'bottom';
  else if (side === 'bottom' && !below && above) side = 'top';
  const anchor = floatingAnchor(box, side);
  // How far a span starting at `start` moves to lie inside [EDGE, room − EDGE]; its start wins when it cannot.
  const slide = (start: number, length: number, room: number) =>
    Math.max(EDGE_PX - start, Math.min(0, room - EDGE_PX - (start + length)));
  if (side === 'top' || side === 'bottom') {
    return { placement: side, top: anchor.top, left: anchor.left + slide(anchor.left - size.width / 2, size.width, viewport.width) };
  }
  return { placement: side, top: anchor.top + slide(anchor.top - size.height / 2, size.height, viewport.height), left: anchor.left };
}

/**
 * A disabled control with the sentence saying why. The wrapper exists because
 * a disabled control receives no pointer events, so a tooltip bound to it
 * would never open; its title keeps the reason in a static render too.
 */
export function DisabledReason({ reason, children }: { reason: string; children: ReactElement }) {
  return (
    <Tooltip content={reason}>
      <span className="inline-flex" title={reason} tabIndex={0}>
        {children}
      </span>
    </Tooltip>
  );
}

/**
 * Takes the titles off everything inside `root` and answers how to put them
 * back. While the pointer is over a trigger its title is lifted, so the web
 * view's own tooltip never opens beside the bubble: it reads the title after
 * the pointer's events have run.
 */
function liftTitles(root: HTMLElement): () => void {
  const lifted = [root, ...root.querySelectorAll<HTMLElement>('[title]')]
    .filter((el) => el.hasAttribute('title'))
    .map((el) => [el, el.getAttribute('title')!] as const);
  for (const [el] of lifted) el.removeAttribute('title');
  return () => {
    for (const [el, title] of lifted) if (!el.hasAttribute('title')) el.setAttribute('title', title);
  };
}

/** A supplement to a control's name, on hover after a delay or at once on focus. */
export function Tooltip({
  content,
  children,
  placement = 'top',
  delay = 400,
  disabled = false,
  className,
  floating = false,
  fill = false,
}: TooltipProps) {
  const bubbleId = useId();
  const [open, setOpen] = useState(false);
  const [anchor, setAnchor] = useState<FloatingFit | null>(null);
  const wrapper = useRef<HTMLSpanElement>(null);
  const bubble = useRef<HTMLSpanElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const restoreTitles = useRef<(() => void) | null>(null);

  const cancelPending = useCallback(() => {
    if (timer.current !== undefined) clearTimeout(timer.current);
    timer.current = undefined;
  }, []);
  const close = useCallback(() => {
    cancelPending();
    setOpen(false);
  }, [cancelPending]);

  useEffect(
    () => () => {
      cancelPending();
      restoreTitles.current?.();
    },
    [cancelPending],
  );
  useEffect(() => {
    if (disabled) close();
  }, [disabled, close]);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [open, close]);

  const show = () => {
    if (floating && wrapper.current) setAnchor({ placement, ...floatingAnchor(wrapper.current.getBoundingClientRect(), placement) });
    setOpen(true);
  };

  // Once the bubble is drawn its size is known: fit it before it is painted.
  useLayoutEffect(() => {
    if (!open || !floating || !wrapper.current || !bubble.current) return;
    const { width, height } = bubble.current.getBoundingClientRect();
    // Not laid out (no size yet, or no layout at all): nothing to fit.
    if (width === 0 && height === 0) return;
    const fit = fitFloating({ width, height }, wrapper.current.getBoundingClientRect(), placement, {
      width: document.documentElement.clientWidth || window.innerWidth,
      height: document.documentElement.clientHeight || window.innerHeight,
    });
    setAnchor((was) => (was && was.placement === fit.placement && was.top === fit.top && was.left === fit.left ? was : fit));
  }, [open, floating, placement]);
  const openAfterDelay = () => {
    cancelPending();
    if (disabled) return;
    timer.current = setTimeout(() => {
      timer.current = undefined;
      show();
    }, delay);
  };
  const openNow = () => {
    cancelPending();
    if (!disabled) show();
  };

  const own = children.props['aria-describedby'];
  const child = cloneElement(children, {
    'aria-describedby': open ? [own, bubbleId].filter(Boolean).join(' ') : own,
  });

  return (
    <span
      ref={wrapper}
      className={fill ? 'relative flex w-full min-w-0' : 'relative inline-flex'}
      onPointerEnter={(event) => {
        // A tooltip switched off leaves the title as the one way to the text.
        restoreTitles.current?.();
        restoreTitles.current = disabled ? null : liftTitles(event.currentTarget);
        openAfterDelay();
      }}
      onPointerLeave={() => {
        restoreTitles.current?.();
        restoreTitles.current = null;
        close();
      }}
      onPointerDown={close}
      onFocus={openNow}
      onBlur={close}
    >
      {child}
      {open && (
        <span
          ref={bubble}
          id={bubbleId}
          role="tooltip"
          className={cn(
            'ui-pop pointer-events-none z-(--z-tooltip) w-max max-w-56 rounded-md border border-line-strong bg-bg-panel px-2 py-1 text-sm leading-snug text-fg shadow-lg',
            floating ? ['fixed', FLOATING_SHIFT[anchor?.placement ?? placement]] : ['absolute', PLACEMENT[placement]],
            className,
          )}
          style={floating && anchor ? { top: anchor.top, left: anchor.left } : undefined}
        >
          {content}
        </span>
      )}
    </span>
  );
}
