import { GitCommitHorizontal } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useRouter } from '@tanstack/react-router';
import { cn } from '@/lib/cn';
import {
  SECTION_LABELS,
  freshness,
  groupHits,
  libraryHref,
  libraryRoute,
  searchLibrary,
  type NavGroup,
  type RepoHead,
  type SearchHit,
  type SearchIndex,
} from '@/lib/library';
import { counted } from '@/lib/format';
import { RailSearch } from './RailSearch';
import { useRailCursor } from './railKeys';

export const RAIL_HIT_LIMIT = 30;

export interface LibraryRailProps {
  head: RepoHead;
  nav: readonly NavGroup[];
  search: SearchIndex;
  documentCount: number;
  activePath: string | null;
}

const ROW = 'block rounded px-2 py-1 text-sm text-fg-muted hover:bg-bg-hover hover:text-fg';

export function LibraryRail({ head, nav, search, documentCount, activePath }: LibraryRailProps) {
  const router = useRouter();
  const [query, setQuery] = useState('');
  const needle = query.trim();
  const groups = useMemo(() => (needle === '' ? [] : groupHits(searchLibrary(search, needle, RAIL_HIT_LIMIT))), [search, needle]);
  const rows: SearchHit[] = groups.flatMap((g) => [...g.hits]);
  const rail = useRailCursor(
    needle,
    rows.length,
    (i) => router.history.push(libraryRoute(rows[i]!.entry.path)),
    () => setQuery(''),
  );
  const fresh = freshness(head);
  let rowIndex = -1;

  return (
    <nav aria-label="Playbook" className="flex h-full flex-col gap-3 p-4">
      <div className="flex flex-col gap-0.5">
        <p
          title={fresh.detail}
          className={cn('flex items-center gap-1.5 font-mono text-xs', fresh.tone === 'warn' ? 'text-warn-text' : 'text-fg-muted')}
        >
          <GitCommitHorizontal size={14} aria-hidden="true" />
          {fresh.label}
        </p>
        <p className="text-xs text-fg-faint">{counted(documentCount, 'document')} · read-only</p>
      </div>
      <RailSearch
        value={query}
        onChange={setQuery}
        placeholder="Search the Plim"
        label="Search the Plim Library"
        onKeyDown={rail.onKeyDown}
      />
      <div className="min-h-0 flex-1 overflow-y-auto">
        {needle !== '' ? (
          rows.length === 0 ? (
            <p className="px-2 text-sm text-fg-muted">
              Nothing in the Plim matches “{needle}”. Search runs over every title, heading and line of the {counted(documentCount, 'document')} in this clone.
            </p>
          ) : (
            groups.map((group) => (
              <section key={group.section} className="mb-3">
                <h3 className="px-2 pb-1 font-mono text-xs uppercase tracking-label text-fg-faint">
                  {SECTION_LABELS[group.section]} <span>{group.hits.length}</span>
                </h3>
                <ul>
                  {group.hits.map((hit) => {
                    rowIndex += 1;
                    const index = rowIndex;
                    return (
                      <li key={hit.entry.path}>
                        <a
                          href={libraryHref(hit.entry.path)}
                          title={hit.entry.title}
                          aria-current={index === rail.cursor ? 'true' : undefined}
                          onMouseEnter={() => rail.setCursor(index)}
                          className={cn(ROW, index === rail.cursor && 'bg-bg-selected text-fg')}
                        >
                          <span className="block font-mono text-xs">{hit.entry.path}</span>
                          <span className="line-clamp-2 text-xs">{hit.snippet}</span>
                        </a>
                      </li>
                    );
                  })}
                </ul>
              </section>
            ))
          )
        ) : (
          nav.map((group) => (
            <section key={group.section} className="mb-4">
              <h3 className="flex justify-between px-2 pb-1 font-mono text-xs uppercase tracking-label text-fg-faint">
                {group.label} <span>{group.items.length}</span>
              </h3>
              <ul>
                {group.items.map((item) => (
                  <li key={item.path}>
                    <a
                      href={libraryHref(item.path)}
                      title={item.title}
                      aria-current={item.path === activePath ? 'page' : undefined}
                      className={cn(ROW, 'flex gap-2', item.path === activePath && 'bg-bg-selected text-fg')}
                    >
                      {item.ordinal !== null && <span className="font-mono text-xs text-fg-faint">{item.ordinal}</span>}
                      <span className="truncate">{item.label}</span>
                    </a>
                  </li>
                ))}
              </ul>
            </section>
          ))
        )}
      </div>
      <p className="text-xs text-fg-faint">Read-only · edit by PR</p>
    </nav>
  );
}
