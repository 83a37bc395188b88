import { useEffect, useRef } from 'react';
import { useParams, useSearch } from '@tanstack/react-router';
import { Spinner } from '@/components/ui/Spinner';
import { ReaderPane } from '@/features/evidence/ReaderPane';
import { pathFromSplat, type LibraryState } from '@/lib/library';
import { DocView } from './DocView';
import { LibraryRail } from './LibraryRail';
import { Overview } from './Overview';
import { DocNotFound, LibraryNeedsDesktop, RepoInvalid, RepoNotConfigured } from './states';
import { useLibrary } from './useLibrary';

type Ready = Extract<LibraryState, { status: 'ready' }>;

/** The root a document's files are revealed under; none for the built-in copy. */
export function revealRoot(state: Ready): string {
  return state.index.head.source === 'BUNDLED' ? '' : state.index.root;
}

export function ReaderLayout({ rail, children, scrollKey }: { rail: React.ReactNode; children: React.ReactNode; scrollKey: string }) {
  const pane = useRef<HTMLDivElement>(null);
  useEffect(() => {
    pane.current?.scrollTo?.({ top: 0 });
  }, [scrollKey]);
  return (
    <div className="flex h-full min-h-0">
      <div className="w-64 shrink-0 overflow-y-auto border-e border-line lg:w-80">{rail}</div>
      {/* A reader's box: a click in the text gives it the page keys, Home and End. */}
      <ReaderPane ref={pane} label="Reading pane" className="min-w-0 flex-1 rounded-none px-[var(--gutter)] py-[var(--gutter-block)]">
        {children}
      </ReaderPane>
    </div>
  );
}

export function LibraryRoute() {
  const params = useParams({ strict: false }) as { _splat?: string };
  const search = useSearch({ strict: false }) as { h?: unknown };
  const path = pathFromSplat(params._splat);
  const anchor = typeof search.h === 'string' && search.h !== '' ? search.h : null;
  const query = useLibrary();

  if (query.isPending) {
    return (
      <div className="flex items-center gap-2 p-[var(--gutter)] text-fg-muted">
        <Spinner /> Reading your tolvaran-plim clone…
      </div>
    );
  }
  const state = query.data;
  if (!state || state.status === 'unconfigured') return <RepoNotConfigured />;
  if (state.status === 'unavailable') return <LibraryNeedsDesktop path={state.path} />;
  if (state.status === 'invalid') return <RepoInvalid path={state.path} error={state.error} />;

  const entry = path === null ? undefined : state.index.entries.find((e) => e.path === path);
  return (
    <ReaderLayout
      // Scrolls to the top on a new address, unless an anchor takes it.
      scrollKey={anchor === null ? `${path ?? ''}` : `${path ?? ''}#`}
      rail={
        <LibraryRail
          head={state.index.head}
          nav={state.nav}
          search={state.search}
          documentCount={state.index.entries.length}
          activePath={path}
        />
      }
    >
      {path === null ? (
        <Overview index={state.index} nav={state.nav} />
      ) : entry === undefined ? (
        <DocNotFound path={path} bundled={state.index.head.source === 'BUNDLED'} />
      ) : (
        <DocView entry={entry} repoRoot={revealRoot(state)} anchor={anchor} />
      )}
    </ReaderLayout>
  );
}
