import { useEffect, useRef, useState, type ReactNode } from 'react';
import { cn } from '@/lib/cn';

export const REVEAL_MS = 150;

function prefersReducedMotion(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function'
    ? window.matchMedia('(prefers-reduced-motion: reduce)').matches
    : false;
}

export interface RevealProps {
  show: boolean;
  /** Off while a section opens, so rows already lit appear without animation. */
  animate: boolean;
  children: ReactNode;
}

/**
 * A row entering fades and rises over 150 ms; a row leaving fades out, and
 * while it does it takes no focus and is hidden from assistive technology.
 * A row at rest carries no translation at all: even a zero one would make it
 * a stacking context and the box its fixed descendants are placed in, so a
 * row's tooltip would sit beneath the findings column and off its anchor.
 */
export function Reveal({ show, animate, children }: RevealProps) {
  const motion = animate && !prefersReducedMotion();
  const [mounted, setMounted] = useState(show);
  const [entered, setEntered] = useState(show);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    if (timer.current !== undefined) clearTimeout(timer.current);
    if (show) {
      setMounted(true);
      if (!motion) {
        setEntered(true);
        return;
      }
      timer.current = setTimeout(() => setEntered(true), 16);
    } else {
      setEntered(false);
      if (!motion) {
        setMounted(false);
        return;
      }
      timer.current = setTimeout(() => setMounted(false), REVEAL_MS);
    }
    return () => {
      if (timer.current !== undefined) clearTimeout(timer.current);
    };
  }, [show, motion]);

  if (!mounted) return null;
  const leaving = !show;
  return (
    <div
      aria-hidden={leaving || undefined}
      inert={leaving || undefined}
      className={cn(
        motion && 'transition-[opacity,transform] duration-150 ease-out',
        entered && !leaving ? 'translate-none opacity-100' : 'translate-y-1 opacity-0',
      )}
    >
      {children}
    </div>
  );
}
