import { memo, useRef } from 'react';
import { LogOut, Search } from 'lucide-react';
import { DemoChip } from '@/components/chrome/DemoChip';
import { ThemeToggle } from '@/components/chrome/ThemeToggle';
import { Avatar } from '@/components/ui/Avatar';
import { Button } from '@/components/ui/Button';
import { Kbd } from '@/components/ui/Kbd';
import { WholeWords } from '@/components/ui/WholeWords';
import { useToast } from '@/components/ui/Toast';
import { MONO_LABEL } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { cn } from '@/lib/cn';
import { ROLE_LABELS } from '@/lib/roles';
import { useBarFit } from './barFit';
import { RoleSwitcher } from './RoleSwitcher';
import { useCommandShortcut } from './useCommandShortcut';

export interface TopBarProps {
  title: string;
  /** The name of the record the address names. */
  subtitle?: string;
}

/**
 * The bar over every signed-in screen. The whole bar is a window drag region.
 *
 * The title never gives way; the subtitle beneath it is cut first, between
 * words. When the controls do not fit beside the title, the bar steps down
 * (`useBarFit`): the palette pill's word goes first, then the name and role
 * move into the avatar's tooltip, then the demo role's label goes and the
 * gaps close up. What is on the line is whole; the words that leave it stay
 * in the accessibility tree, in their order, so every control keeps the name
 * it had.
 */
// Memoised: the frame is drawn again for every screen, the bar only when its title changes.
export const TopBar = memo(function TopBar({ title, subtitle }: TopBarProps) {
  const { session, signOut } = useSession();
  const { toast } = useToast();
  const command = useCommandShortcut();
  const onSignOut = () => {
    signOut().catch(() => toast({ title: 'Could not sign out', tone: 'danger' }));
  };
  const bar = useRef<HTMLElement>(null);
  const person = session ? `${session.profile.display_name}|${session.profile.role}` : '';
  useBarFit(bar, `${title}|${subtitle ?? ''}|${person}`);
  return (
    <header
      ref={bar}
      data-drag-region
      className="group/bar flex h-12 shrink-0 items-center gap-3 border-b border-line bg-bg px-4 data-tight:gap-2"
    >
      {/*
        Grows into what the controls leave, and no further. The subtitle sits
        under the title, at least as wide as the title, and shows whole words
        or none: what the controls leave can be a few letters' room.
      */}
      <div data-bar-title={subtitle ? 'with-subtitle' : ''} className="flex min-w-auto flex-1 flex-col items-stretch gap-0.5">
        <h1 className={cn(MONO_LABEL, 'shrink-0 whitespace-nowrap text-fg-muted')}>{title}</h1>
        {subtitle ? <WholeWords text={subtitle} className="w-0 min-w-full text-sm leading-tight text-fg-muted" /> : null}
      </div>
      <button
        type="button"
        onClick={command.open}
        className="relative flex h-8 shrink-0 items-center gap-2 rounded-full border border-line bg-bg-sunken ps-3 pe-1.5 text-fg-muted hover:bg-bg-hover hover:text-fg"
      >
        <Search size={14} strokeWidth={1.75} aria-hidden="true" />
        <span className={cn(MONO_LABEL, 'group-data-drop-command/bar:sr-only')}>Command</span>
        <Kbd keys="mod+k" />
      </button>
      <ThemeToggle />
      <div className="flex shrink-0 items-center gap-3 group-data-tight/bar:gap-2">
        <DemoChip />
        <RoleSwitcher />
      </div>
      {session ? (
        <div className="flex shrink-0 items-center gap-3 group-data-tight/bar:gap-2">
          <span aria-hidden className="h-6 w-px shrink-0 bg-line" />
          {/*
            Whole or off the line: never a stub of a name or a role. On the
            line the column is as wide as its words; off it, they are clipped
            to its one-pixel box like any visually hidden text.
          */}
          <div className="relative flex shrink-0 flex-col items-end whitespace-nowrap leading-tight group-data-drop-person/bar:sr-only">
            <span className="max-w-full overflow-hidden text-base text-fg">{session.profile.display_name}</span>
            <span className={cn(MONO_LABEL, 'max-w-full overflow-hidden text-fg-muted')}>{ROLE_LABELS[session.profile.role]}</span>
          </div>
          <Avatar
            name={session.profile.display_name}
            id={session.userId}
            size="md"
            silent
            title={`${session.profile.display_name} · ${ROLE_LABELS[session.profile.role]}`}
          />
          <Button variant="ghost" size="sm" iconStart={LogOut} onClick={onSignOut} className="shrink-0">
            Sign out
          </Button>
        </div>
      ) : null}
    </header>
  );
});
