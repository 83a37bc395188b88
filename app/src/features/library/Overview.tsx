import { ArrowRight } from 'lucide-react';
import { defaultDocPath, libraryHref, type NavGroup, type RepoIndex } from '@/lib/library';
import { MONO_LABEL, PROSE } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { counted } from '@/lib/format';

export interface OverviewProps {
  index: RepoIndex;
  nav: readonly NavGroup[];
}

export function Overview({ index, nav }: OverviewProps) {
  const start = defaultDocPath(index.entries);
  const bundled = index.head.source === 'BUNDLED';
  const skipped = index.skipped;
  return (
    <div className="flex max-w-[100ch] flex-col gap-8">
      <header className="flex flex-col gap-3">
        <div className="flex items-baseline gap-3">
          <h2 className="text-2xl font-medium text-fg">The Plim Playbook</h2>
          <span className="text-sm text-fg-muted">{counted(index.entries.length, 'document')}</span>
        </div>
        <p className={cn(PROSE, 'text-fg-muted')}>
          {bundled
            ? 'This is the copy of the handbook bundled with the app. Only the docs folder is included; skills, lessons and templates live in the repo itself. Connect your tolvaran-plim clone in Settings → Developer to read all of it, at your own commit.'
            : 'Read straight from your tolvaran-plim clone, at the commit it is on. Nothing here is edited in the app: the Plim changes only by pull request, so every change has a reviewer and a reason.'}
        </p>
        {start !== null && (
          <a
            href={libraryHref(start)}
            className="inline-flex h-8 w-fit items-center gap-1.5 rounded-md bg-accent px-3 text-sm font-medium text-fg-on-accent hover:opacity-90"
          >
            Start here <ArrowRight size={14} aria-hidden="true" />
          </a>
        )}
      </header>
      {nav.map((group) => (
        <section key={group.section} className="flex flex-col gap-2">
          <h3 className={cn(MONO_LABEL, 'flex gap-2 text-fg-muted')}>
            {group.label} <span className="text-fg-faint">{group.items.length}</span>
          </h3>
          <p className="text-sm text-fg-muted">{group.blurb}</p>
          <ul className="grid grid-cols-1 gap-1 md:grid-cols-2">
            {group.items.map((item) => (
              <li key={item.path}>
                <a href={libraryHref(item.path)} className="flex gap-2 rounded px-2 py-1 text-sm hover:bg-bg-hover">
                  {item.ordinal !== null && <span className="font-mono text-xs text-fg-faint">{item.ordinal}</span>}
                  <span className="font-medium text-fg">{item.label}</span>
                  <span className="truncate text-fg-muted">{item.title}</span>
                </a>
              </li>
            ))}
          </ul>
        </section>
      ))}
      {skipped.length > 0 && (
        <footer className="border-t border-line pt-4 text-sm text-fg-muted">
          <p className={cn(MONO_LABEL, 'mb-1')}>Not indexed</p>
          <p>
            {skipped.length} {skipped.length === 1 ? 'path' : 'paths'} were skipped — a symlink leaving the repo, a directory that
            could not be read, or a file too large to be prose: <span className="font-mono">{skipped.join(', ')}</span>
          </p>
        </footer>
      )}
    </div>
  );
}
