// What the Playbook shows instead of a document: each state says what is
// wrong and, where the fix is in Settings, goes there.
import { FileQuestion, FolderX, MonitorSmartphone, Settings as SettingsIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { PageHeader } from '@/components/layout/PageHeader';
import { Card } from '@/components/ui/Card';
import { Chip } from '@/components/ui/Badge';
import { EmptyState } from '@/components/ui/EmptyState';
import type { PlimLibError } from '@/lib/library';

function SettingsLink({ children }: { children: ReactNode }) {
  return (
    <a href="#/settings" className="inline-flex h-8 items-center rounded-md border border-line-control px-3 text-sm font-medium text-fg hover:bg-bg-hover">
      {children}
    </a>
  );
}

function StateFrame({ children }: { children: ReactNode }) {
  return (
    <div className="flex flex-col gap-6 px-[var(--gutter)] py-[var(--gutter-block)]">
      <PageHeader title="Playbook" />
      <Card>{children}</Card>
    </div>
  );
}

export function RepoNotConfigured() {
  return (
    <StateFrame>
      <EmptyState
        icon={SettingsIcon}
        title="No repo path set"
        description="The Playbook reads a local clone of tolvaran-plim. Choose its folder in Settings; choosing it also grants the app read access to that folder, and nothing else."
        action={<SettingsLink>Open Settings</SettingsLink>}
      />
    </StateFrame>
  );
}

export function LibraryNeedsDesktop({ path }: { path: string | null }) {
  return (
    <StateFrame>
      <EmptyState
        icon={MonitorSmartphone}
        title="This needs the desktop shell"
        description={
          <>
            A browser session cannot read a folder on this machine, so the clone cannot be opened from here. Run the packaged desktop app
            to read it.
            {path !== null && (
              <>
                {' '}
                The path already configured is <span className="font-mono">{path}</span>.
              </>
            )}
          </>
        }
      />
    </StateFrame>
  );
}

export function RepoInvalid({ path, error }: { path: string; error: PlimLibError }) {
  return (
    <StateFrame>
      <EmptyState
        icon={FolderX}
        title={error.code === 'NOT_A_PLIM_REPO' ? 'That folder is not the Plim repo' : 'The repo path did not open'}
        description={
          <div className="flex flex-col gap-3">
            <p>{error.message}</p>
            <p>
              Configured path <span className="font-mono text-fg">{path}</span>
            </p>
            {error.missing.length > 0 && (
              <div className="flex flex-col gap-1.5">
                <p>Missing from that folder</p>
                <div className="flex flex-wrap gap-1.5">
                  {error.missing.map((marker) => (
                    <Chip key={marker} label={marker} className="font-mono normal-case" />
                  ))}
                </div>
              </div>
            )}
          </div>
        }
        action={<SettingsLink>Change the path</SettingsLink>}
      />
    </StateFrame>
  );
}

export function DocNotFound({ path, bundled }: { path: string; bundled: boolean }) {
  return (
    <EmptyState
      icon={FileQuestion}
      title={bundled ? 'Not part of the bundled docs' : 'Not a document in this clone'}
      description={
        bundled ? (
          <>
            <span className="font-mono">{path}</span> is not in the copy bundled with the app, which holds the docs folder only. Connect
            your tolvaran-plim clone in Settings → Developer to read skills, lessons and templates too.
          </>
        ) : (
          <>
            <span className="font-mono">{path}</span> is not among the documents of this clone. The Playbook publishes the markdown of
            docs, skills, lessons and templates, plus README.md and CHANGELOG.md. The file may be newer than the commit your clone is on.
          </>
        )
      }
    />
  );
}
