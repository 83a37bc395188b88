import {
  cloneElement,
  useCallback,
  useEffect,
  useId,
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
   * scrolling ancestor (the rail's column) cannot clip it.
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

// Floating bubbles carry only the centring shift; the offset is computed.
const FLOATING_SHIFT = {
  top: '-translate-x-1/2 -translate-y-full',
  bottom: '-translate-x-1/2',
  start: '-translate-x-full -translate-y-1/2',
  end: '-translate-y-1/2',
} as const;

const GAP_PX = 8;

/** Where a floating bubble's anchor point sits, from the trigger's box on the viewport. */
export function floatingAnchor(box: DOMRect, placement: keyof typeof PLACEMENT): { top: number; left: number } {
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

/**
 * A disabled control with the sentence saying why. The wrapper exists because
 * a disabled control receives no pointer events, so a tooltip bound to it
 * would never open; its title keeps the reason in a static render too. While
 * the pointer is over it the title is lifted, so the web view's own tooltip
 * never opens beside the bubble; it reads the title after the pointer's
 * events have run.
 */
export function DisabledReason({ reason, children }: { reason: string; children: ReactElement }) {
  return (
    <Tooltip content={reason}>
      <span
        className="inline-flex"
        title={reason}
        tabIndex={0}
        onPointerEnter={(event) => event.currentTarget.removeAttribute('title')}
        onPointerLeave={(event) => event.currentTarget.setAttribute('title', reason)}
      >
        {children}
      </span>
    </Tooltip>
  );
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
  const [anchor, setAnchor] = useState<{ top: number; left: number } | null>(null);
  const wrapper = useRef<HTMLSpanElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const cancelPending = useCallback(() => {
    if (timer.current !== undefined) clearTimeout(timer.current);
    timer.current = undefined;
  }, []);
  const close = useCallback(() => {
    cancelPending();
    setOpen(false);
  }, [cancelPending]);

  useEffect(() => cancelPending, [cancelPending]);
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
    if (floating && wrapper.current) setAnchor(floatingAnchor(wrapper.current.getBoundingClientRect(), placement));
    setOpen(true);
  };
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
      onPointerEnter={openAfterDelay}
      onPointerLeave={close}
      onPointerDown={close}
      onFocus={openNow}
      onBlur={close}
    >
      {child}
      {open && (
        <span
          id={bubbleId}
          role="tooltip"
          className={cn(
            'ui-pop pointer-events-none z-(--z-tooltip) w-max max-w-56 rounded-md border border-line-strong bg-bg-panel px-2 py-1 text-sm leading-snug text-fg shadow-lg',
            floating ? ['fixed', FLOATING_SHIFT[placement]] : ['absolute', PLACEMENT[placement]],
            className,
          )}
          style={floating && anchor ? anchor : undefined}
        >
          {content}
        </span>
      )}
    </span>
  );
}
