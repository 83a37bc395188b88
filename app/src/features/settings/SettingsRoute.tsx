import { LogOut } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { useRouterState } from '@tanstack/react-router';
import { CardGrid, GridCell } from '@/components/layout/CardGrid';
import { PageHeader } from '@/components/layout/PageHeader';
import { Panel } from '@/components/layout/Panel';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { focusOnArrival } from '@/components/ui/nativeDialog';
import { useToast } from '@/components/ui/Toast';
import { MONO_LABEL, MONO_NUM } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { cn } from '@/lib/cn';
import { APP_VERSION, ENV } from '@/lib/env';
import { platform, type Platform } from '@/lib/platform';
import { ROLE_LABELS, can } from '@/lib/roles';
import { GithubConnect } from '@/features/repo/GithubConnect';
import { Appearance } from './Appearance';
import { RepoPathPicker } from './RepoPathPicker';
import { Updates } from './Updates';

export const UPDATES_REGION_ID = 'settings-updates';
export const INVARIANT_SENTENCE =
  'The app is a face, never a dependency — close it and every build still runs unchanged.';
export const PLATFORM_NAME: Record<Platform, string> = { macos: 'macOS', windows: 'Windows', linux: 'Linux' };

function Lines({ children }: { children: React.ReactNode }) {
  return <dl className="flex flex-col gap-1 text-base">{children}</dl>;
}
function Line({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="flex gap-3">
      <dt className="w-28 shrink-0 text-fg-muted">{label}</dt>
      <dd className="min-w-0">{children}</dd>
    </div>
  );
}

function SessionBlock() {
  const { session, signOut } = useSession();
  const { toast } = useToast();
  if (!session) return <p className="text-base text-fg-muted">Not signed in.</p>;
  return (
    <div className="flex items-end justify-between gap-4">
      <Lines>
        <Line label="Name">{session.profile.display_name}</Line>
        <Line label="Email">
          <span className={MONO_NUM}>{session.email}</span>
        </Line>
        <Line label="Role">{ROLE_LABELS[session.profile.role]}</Line>
      </Lines>
      <Button
        variant="secondary"
        iconStart={LogOut}
        onClick={() => signOut().catch(() => toast({ title: 'Could not sign out', tone: 'danger' }))}
      >
        Sign out
      </Button>
    </div>
  );
}

function AboutBlock() {
  const { mode } = useSession();
  const backend =
    mode === 'demo' ? (
      <Badge tone="warn" variant="outline">
        Demo — no backend
      </Badge>
    ) : ENV.mode === 'live' ? (
      <span className={MONO_NUM}>{ENV.projectRef ?? ENV.url}</span>
    ) : null;
  return (
    <div className="flex flex-col gap-3">
      <Lines>
        <Line label="Version">
          <span className={MONO_NUM}>v{APP_VERSION}</span>
        </Line>
        <Line label="Backend">{backend}</Line>
        <Line label="Platform">{PLATFORM_NAME[platform()]}</Line>
      </Lines>
      <hr className="border-line-faint" />
      <p className="text-base italic text-fg-muted">{INVARIANT_SENTENCE}</p>
    </div>
  );
}

/** Brings the Updates block to the start of the scroll region and readies its button. */
function useFocusUpdates() {
  // Only an arrival that asks for the block is selected, so the screen is not
  // drawn again by every later change of address (leaving it, for one).
  // Each arrival has its own history key, so a second arrival focuses again.
  const arrival = useRouterState({
    select: (s) => ((s.location.search as Record<string, unknown>).focus === 'updates' ? (s.location.state.__TSR_key ?? s.location.href) : null),
  });
  const done = useRef<string | null>(null);
  useEffect(() => {
    if (arrival === null || done.current === arrival) return;
    done.current = arrival;
    const region = document.getElementById(UPDATES_REGION_ID);
    if (!region) return;
    region.scrollIntoView({ block: 'start' });
    const button = region.querySelector<HTMLButtonElement>('button:not([disabled])');
    if (button) focusOnArrival(button);
  }, [arrival]);
}

export function SettingsRoute() {
  useFocusUpdates();
  const { session } = useSession();
  const mayConnectGithub = can(session?.profile.role ?? null, 'github.connect');
  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="Settings"
        description="What varies per machine, not per build. Everything workspace-shaped is compiled in."
      />
      <CardGrid>
        <GridCell span={6}>
          <Panel title="Appearance" meta="machine-local">
            <Appearance />
          </Panel>
        </GridCell>
        <GridCell span={12}>
          <div className="flex items-center gap-3">
            <span className={cn(MONO_LABEL, 'text-fg-faint')}>Developer</span>
            <span aria-hidden className="h-px flex-1 bg-line" />
          </div>
        </GridCell>
        <GridCell span={6}>
          <Panel title="Plim repo" meta="optional">
            <div className="flex flex-col gap-4">
              <p className="text-base text-fg-muted">
                Read your team's actual live commit instead of the docs bundled into this build. Nothing here is
                required — the Playbook and the guide already work with nothing set.
              </p>
              <RepoPathPicker />
            </div>
          </Panel>
        </GridCell>
        {mayConnectGithub ? (
          <GridCell span={6}>
            <Panel title="GitHub" meta="optional">
              <GithubConnect />
            </Panel>
          </GridCell>
        ) : null}
        <GridCell span={6}>
          <Panel id={UPDATES_REGION_ID} title="Updates" meta="machine-local">
            <Updates />
          </Panel>
        </GridCell>
        <GridCell span={12}>
          <Panel title="Session">
            <SessionBlock />
          </Panel>
        </GridCell>
        <GridCell span={12}>
          <Panel title="About" tone="quiet">
            <AboutBlock />
          </Panel>
        </GridCell>
      </CardGrid>
    </div>
  );
}
