import { LogOut, Search } from 'lucide-react';
import { Avatar } from '@/components/ui/Avatar';
import { Button } from '@/components/ui/Button';
import { Kbd } from '@/components/ui/Kbd';
import { useToast } from '@/components/ui/Toast';
import { MONO_LABEL } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { cn } from '@/lib/cn';
import { ROLE_LABELS } from '@/lib/roles';
import { DemoChip } from './DemoChip';
import { RoleSwitcher } from './RoleSwitcher';
import { ThemeToggle } from './ThemeToggle';
import { useCommandShortcut } from './useCommandShortcut';

export interface TopBarProps {
  title: string;
  /** The name of the record the address names. */
  subtitle?: string;
}

/** The bar over every signed-in screen. The whole bar is a window drag region. */
export function TopBar({ title, subtitle }: TopBarProps) {
  const { session, signOut } = useSession();
  const { toast } = useToast();
  const command = useCommandShortcut();
  const onSignOut = () => {
    signOut().catch(() => toast({ title: 'Could not sign out', tone: 'danger' }));
  };
  return (
    <header data-drag-region className="flex h-12 shrink-0 items-center gap-3 border-b border-line bg-bg px-4">
      <div className="flex min-w-0 items-baseline gap-3">
        <h1 className={cn(MONO_LABEL, 'shrink-0 whitespace-nowrap text-fg-muted')}>{title}</h1>
        {subtitle ? (
          <span className="min-w-0 truncate text-base text-fg-muted" title={subtitle}>
            {subtitle}
          </span>
        ) : null}
      </div>
      <div className="flex-1" />
      <button
        type="button"
        onClick={command.open}
        className="flex h-8 shrink-0 items-center gap-2 rounded-full border border-line bg-bg-sunken ps-3 pe-1.5 text-fg-muted hover:bg-bg-hover hover:text-fg"
      >
        <Search size={14} strokeWidth={1.75} aria-hidden="true" />
        <span className={MONO_LABEL}>Command</span>
        <Kbd keys="mod+k" />
      </button>
      <ThemeToggle />
      <div className="flex shrink-0 items-center gap-3">
        <DemoChip />
        <RoleSwitcher />
      </div>
      {session ? (
        <div className="flex shrink-0 items-center gap-3">
          <span aria-hidden className="h-6 w-px bg-line" />
          <div className="flex flex-col items-end leading-tight">
            <span className="text-base text-fg">{session.profile.display_name}</span>
            <span className={cn(MONO_LABEL, 'text-fg-muted')}>{ROLE_LABELS[session.profile.role]}</span>
          </div>
          <Avatar name={session.profile.display_name} id={session.userId} size="md" silent />
          <Button variant="ghost" size="sm" iconStart={LogOut} onClick={onSignOut}>
            Sign out
          </Button>
        </div>
      ) : null}
    </header>
  );
}
