import { Suspense, lazy, useCallback, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { NavRail } from '@/components/chrome/NavRail';
import { UpdateBannerConnected } from '@/components/chrome/UpdateBanner';
import { PaletteProvider } from '@/features/palette/PaletteProvider';
import { ShortcutsProvider } from '@/features/shortcuts/ShortcutsProvider';
import { cn } from '@/lib/cn';
import { isMac } from '@/lib/platform';
import type { AppRoleName } from '@/lib/supabase';
import { TopBar } from './TopBar';

// The hub's own count, so the rail and the hub share one set of reads and one number.
const AttentionCount = lazy(() => import('@/features/home/AttentionCount').then((m) => ({ default: m.AttentionCount })));

export interface AppFrameProps {
  pathname: string;
  title: string;
  subtitle?: string;
  /** The screen owns its edges and gets no page padding. */
  bleed?: boolean;
  role: AppRoleName | null;
  children: ReactNode;
}

/**
 * What surrounds every signed-in screen: the rail, the bar, and the one
 * region in which screens scroll (the window itself never does). The
 * shortcuts sit inside the palette, because they stand aside while it is open.
 */
export function AppFrame(props: AppFrameProps) {
  return (
    <PaletteProvider>
      <ShortcutsProvider>
        <FrameLayout {...props} />
      </ShortcutsProvider>
    </PaletteProvider>
  );
}

function FrameLayout({ pathname, title, subtitle, bleed = false, role, children }: AppFrameProps) {
  // Lives with the frame: survives moving between screens, not a restart.
  const [collapsed, setCollapsed] = useState(false);
  const [count, setCount] = useState(0);
  const toggleCollapsed = useCallback(() => setCollapsed((c) => !c), []);
  const badges = useMemo(() => ({ '/home': count }), [count]);
  // The region outlives the screens it holds, so it would carry one screen's
  // offset into the next: another screen starts at its top, before it is
  // painted. A change of search alone (a filter, a tab) keeps the place.
  const mainRef = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    if (mainRef.current) mainRef.current.scrollTop = 0;
  }, [pathname]);
  return (
    // Clipped rather than hidden: a hidden box can still be scrolled by focus,
    // which would lift the bar and the rail out of the window.
    <div className="relative flex h-screen w-full overflow-clip bg-bg text-fg">
      <Suspense fallback={null}>
        <AttentionCount role={role} onCount={setCount} />
      </Suspense>
      <NavRail pathname={pathname} collapsed={collapsed} onToggleCollapsed={toggleCollapsed} macInset={isMac()} role={role} badges={badges} />
      <div className="relative flex min-w-0 flex-1 flex-col overflow-clip">
        <TopBar title={title} {...(subtitle ? { subtitle } : {})} />
        <UpdateBannerConnected />
        <main
          ref={mainRef}
          id="main"
          tabIndex={-1}
          // Positioned, so that visually hidden text inside a screen is laid out
          // in this scroll region and never lengthens the document.
          className={cn(
            'relative mx-auto min-h-0 w-full max-w-[var(--content-max)] flex-1 overflow-auto outline-none',
            !bleed && 'px-[var(--gutter)] py-[var(--gutter-block)]',
          )}
        >
          {children}
        </main>
      </div>
    </div>
  );
}
