import type { ReactNode } from 'react';
import { Panel } from '@/components/layout/Panel';
import { MONO_LABEL } from '@/components/ui/variants';
import { cn } from '@/lib/cn';

export interface AuthCanvasProps {
  /** Where in the flow the user is, in a few mono-caps words. */
  eyebrow: string;
  children: ReactNode;
}

/**
 * The signed-out ground shared by sign-in and recovery. Nothing here a
 * signed-out person could not use: no navigation, no role switch.
 */
export function AuthCanvas({ eyebrow, children }: AuthCanvasProps) {
  return (
    // The canvas scrolls itself (the window never does). Centring is done by
    // a full-height inner box, not by the scroller: a centred flex scroller
    // pushes a tall column off its top, where it can never be scrolled back.
    <main className="h-full overflow-y-auto bg-bg px-6 py-12 text-fg">
      <div className="flex min-h-full items-center justify-center">
        {/* Raised by 6% of its own height (dead centre reads as low), never by
            more than the canvas's top padding, so the top is never clipped. */}
        <div className="flex w-full max-w-[22rem] translate-y-[max(-6%,-3rem)] flex-col gap-4">
          <p className={cn(MONO_LABEL, 'text-fg-muted')}>{eyebrow}</p>
          <h1 aria-label="Tolvaran Plim" className="font-mono text-display font-medium tracking-[0.16em] uppercase">
            <span aria-hidden>Tolvaran{'\u00a0'}Plim</span>
          </h1>
          <hr className="border-line" />
          <Panel padding="lg">{children}</Panel>
        </div>
      </div>
    </main>
  );
}
