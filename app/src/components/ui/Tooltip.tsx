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
}

const PLACEMENT = {
  top: 'bottom-full left-1/2 mb-2 -translate-x-1/2',
  bottom: 'top-full left-1/2 mt-2 -translate-x-1/2',
  start: 'end-full top-1/2 me-2 -translate-y-1/2',
  end: 'start-full top-1/2 ms-2 -translate-y-1/2',
} as const;

/** A supplement to a control's name, on hover after a delay or at once on focus. */
export function Tooltip({ content, children, placement = 'top', delay = 400, disabled = false, className }: TooltipProps) {
  const bubbleId = useId();
  const [open, setOpen] = useState(false);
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

  const openAfterDelay = () => {
    cancelPending();
    if (disabled) return;
    timer.current = setTimeout(() => {
      timer.current = undefined;
      setOpen(true);
    }, delay);
  };
  const openNow = () => {
    cancelPending();
    if (!disabled) setOpen(true);
  };

  const own = children.props['aria-describedby'];
  const child = cloneElement(children, {
    'aria-describedby': open ? [own, bubbleId].filter(Boolean).join(' ') : own,
  });

  return (
    <span
      className="relative inline-flex"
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
            'ui-pop pointer-events-none absolute z-(--z-tooltip) w-max max-w-56 rounded-md border border-line-strong bg-bg-panel px-2 py-1 text-sm leading-snug text-fg shadow-lg',
            PLACEMENT[placement],
            className,
          )}
        >
          {content}
        </span>
      )}
    </span>
  );
}
