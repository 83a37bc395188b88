import type { ReactNode } from 'react';
import { DocView, revealRoot, useLibrary } from '@/features/library';
import type { LibraryState } from '@/lib/library';
import { FULL_GUIDE_DOC } from './model';

function Heading({ note, children }: { note: string; children?: ReactNode }) {
  return (
    <section className="flex flex-col gap-3 border-t border-line pt-8">
      <div className="flex items-baseline gap-3">
        <h2 className="text-xl font-medium text-fg">The full guide</h2>
        <span className="font-mono text-xs text-fg-faint">{note}</span>
      </div>
      {children}
    </section>
  );
}

const QUIET = 'max-w-[72ch] text-sm text-fg-muted';

/** Where the text under the heading comes from (or would), so the note never claims a clone that is not there. */
export function fullGuideNote(state: LibraryState | undefined): string {
  if (!state) return 'reading…';
  switch (state.status) {
    case 'unconfigured':
      return 'no repo connected';
    case 'unavailable':
      return 'your clone · desktop app only';
    case 'invalid':
      return 'your clone · path refused';
    case 'ready': {
      const { source, shortSha } = state.index.head;
      const where = source === 'BUNDLED' ? 'bundled copy' : 'your clone';
      return shortSha ? `${where} · ${shortSha}` : where;
    }
  }
}

/** docs/13 of the Plim, in whatever state the Library is. */
export function FullGuideView({ state }: { state: LibraryState | undefined }) {
  const note = fullGuideNote(state);
  if (!state) return <Heading note={note} />;
  switch (state.status) {
    case 'unconfigured':
      return (
        <Heading note={note}>
          <p className={QUIET}>
            The full guide lives in the Plim repo. <a href="#/guide/connect-repo" className="text-accent-text underline">Connect your repo</a>{' '}
            to read it here.
          </p>
        </Heading>
      );
    case 'unavailable':
      return (
        <Heading note={note}>
          <p className={QUIET}>
            A browser session has no file system to read your clone from, so the full guide is not shown here. The desktop app shows it.
          </p>
        </Heading>
      );
    case 'invalid':
      return (
        <Heading note={note}>
          <p className={QUIET}>
            The configured repo path did not validate, so the full guide cannot be read. The{' '}
            <a href="#/library" className="text-accent-text underline">
              Playbook
            </a>{' '}
            names what is missing.
          </p>
        </Heading>
      );
    case 'ready': {
      const entry = state.index.entries.find((e) => e.path === FULL_GUIDE_DOC);
      if (!entry) {
        return (
          <Heading note={note}>
            <p className={QUIET}>
              Your clone has no <span className="font-mono">{FULL_GUIDE_DOC}</span> yet — it is newer than the commit you are on. A{' '}
              <span className="font-mono">git pull</span> in the repo brings it in; the app re-reads the clone when this window regains focus.
            </p>
          </Heading>
        );
      }
      return (
        <Heading note={note}>
          <DocView entry={entry} repoRoot={revealRoot(state)} anchor={null} />
        </Heading>
      );
    }
  }
}

export function FullGuide() {
  const { data } = useLibrary();
  return <FullGuideView state={data} />;
}
