import { memo } from 'react';
import { PanelLeftClose, PanelLeftOpen } from 'lucide-react';
import { IconButton } from '@/components/ui/Button';
import { Tooltip } from '@/components/ui/Tooltip';
import { MONO_LABEL } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import type { AppRoleName } from '@/lib/supabase';
import { useFixedLinkProps } from './fixedLink';
import { groupedNavEntriesFor, isNavActive, type NavBand, type NavEntry } from './nav';

export const PRODUCT_NAME = 'Tolvaran Plim';

export interface NavRailProps {
  pathname: string;
  collapsed: boolean;
  onToggleCollapsed: () => void;
  /** The window's buttons are drawn over the top-left corner. */
  macInset: boolean;
  role: AppRoleName | null;
  /** A count per row address; a row without one counts 0. */
  badges?: Readonly<Record<string, number>>;
}

const NO_BADGES: Readonly<Record<string, number>> = {};

/** "1 thing needs you", "2 things need you". */
export function needsYou(count: number): string {
  return count === 1 ? '1 thing needs you' : `${count} things need you`;
}

export function railTooltip(entry: NavEntry, count: number): string {
  return count > 0 ? `${entry.label} — ${count} waiting. ${entry.blurb}` : `${entry.label} — ${entry.blurb}`;
}

function RailRow({ entry, pathname, collapsed, count }: { entry: NavEntry; pathname: string; collapsed: boolean; count: number }) {
  const active = isNavActive(entry, pathname);
  const Icon = entry.icon;
  const className = cn(
    'relative flex h-8 items-center gap-2.5 rounded-pill px-2.5 text-base',
    collapsed && 'w-10 justify-center px-0',
    active ? 'bg-bg-selected font-medium text-fg' : 'text-fg-muted hover:bg-bg-hover',
  );
  const body = (
    <>
      <span
        aria-hidden
        className={cn('absolute -start-2 top-1.5 bottom-1.5 w-0.5 rounded-pill', active ? 'bg-fg' : 'bg-transparent')}
      />
      <span className="relative inline-flex shrink-0">
        <Icon aria-hidden size={15} strokeWidth={active ? 2.25 : 1.75} />
        {collapsed && count > 0 ? <span aria-hidden className="absolute -end-1 -top-1 size-1.5 rounded-pill bg-accent-mark" /> : null}
      </span>
      <span className={collapsed ? 'sr-only' : 'min-w-0 flex-1 truncate'}>{entry.label}</span>
      {!collapsed && count > 0 ? (
        <span aria-hidden className="rounded-pill bg-bg-raised px-1.5 font-mono text-xs tabular-nums text-fg">
          {count}
        </span>
      ) : null}
      {count > 0 ? <span className="sr-only">, {needsYou(count)}</span> : null}
    </>
  );
  // The Playbook row addresses the library reader's catch-all with an empty
  // remainder, which is the same address /library.
  const linkProps = useFixedLinkProps(
    (entry.to === '/library' ? { to: '/library/$', params: { _splat: '' } } : { to: entry.to }) as never,
  );
  // The router would mark a row current against the address it is heading
  // to, while the screen it replaces is still drawn; the rail alone judges
  // current, from the path of what is drawn, so one row is current at a time.
  const link = (
    <a {...linkProps} aria-current={active ? 'page' : undefined} className={className}>
      {body}
    </a>
  );
  return collapsed ? (
    <Tooltip content={railTooltip(entry, count)} placement="end" floating>
      {link}
    </Tooltip>
  ) : (
    link
  );
}

function Band({ band, pathname, collapsed, badges }: { band: NavBand; pathname: string; collapsed: boolean; badges: Readonly<Record<string, number>> }) {
  return (
    <div className={cn('flex flex-col gap-0.5', collapsed && 'items-center')}>
      {band.label ? (
        collapsed ? (
          <hr aria-hidden className="mx-2 my-2 self-stretch border-line" />
        ) : (
          <p className={cn(MONO_LABEL, 'px-2.5 pt-3 pb-1 text-fg-muted')}>{band.label}</p>
        )
      ) : null}
      {band.entries.map((e) => (
        <RailRow key={e.to} entry={e} pathname={pathname} collapsed={collapsed} count={badges[e.to] ?? 0} />
      ))}
    </div>
  );
}

/** The rail: a pure function of its inputs; the role decides the rows through confinement. */
// Memoised: the frame is drawn again for every screen, the rail only when its own facts change.
export const NavRail = memo(function NavRail({ pathname, collapsed, onToggleCollapsed, macInset, role, badges = NO_BADGES }: NavRailProps) {
  const bands = groupedNavEntriesFor(role);
  const scrolling = bands.filter((b) => b.id !== 'system');
  const pinned = bands.find((b) => b.id === 'system');
  return (
    <nav
      aria-label="Main"
      className={cn('relative flex h-full shrink-0 flex-col border-e border-line bg-bg-sunken', collapsed ? 'w-[56px]' : 'w-[208px]')}
    >
      <div data-drag-region className={cn('px-4 pb-3', macInset ? 'pt-9' : 'pt-4', collapsed && 'px-0 text-center')}>
        <span className="sr-only">{PRODUCT_NAME}</span>
        <span aria-hidden className="font-mono text-sm font-medium tracking-[0.16em] text-fg uppercase">
          {collapsed ? PRODUCT_NAME[0] : PRODUCT_NAME}
        </span>
      </div>
      {/* Scrolls in both widths, so in a short window no row slides under the
          pinned band; the collapsed rows' tooltips float above the clip. */}
      <div className="relative flex min-h-0 flex-1 flex-col gap-1 overflow-y-auto px-2 py-1">
        {scrolling.map((b) => (
          <Band key={b.id} band={b} pathname={pathname} collapsed={collapsed} badges={badges} />
        ))}
      </div>
      {pinned ? (
        <div className="border-t border-line px-2 py-2">
          <Band band={pinned} pathname={pathname} collapsed={collapsed} badges={badges} />
        </div>
      ) : null}
      <div className={cn('flex px-2 py-2', collapsed ? 'justify-center' : 'justify-end')}>
        <IconButton
          size="sm"
          variant="ghost"
          label={collapsed ? 'Expand the sidebar' : 'Collapse the sidebar'}
          icon={collapsed ? PanelLeftOpen : PanelLeftClose}
          onClick={onToggleCollapsed}
        />
      </div>
    </nav>
  );
});
