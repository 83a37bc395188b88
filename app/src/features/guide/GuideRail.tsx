import { useState } from 'react';
import { useRouter } from '@tanstack/react-router';
import { RailSearch, useRailCursor } from '@/features/library';
import { cn } from '@/lib/cn';
import { counted } from '@/lib/format';
import { GUIDE_BASE, GUIDE_READING_ORDER, guideHref, guideNav, guideRoute, searchGuide } from './model';

const ROW = 'block rounded px-2 py-1 text-sm text-fg-muted hover:bg-bg-hover hover:text-fg';

export function GuideRail({ activeId }: { activeId: string | null }) {
  const router = useRouter();
  const [query, setQuery] = useState('');
  const needle = query.trim();
  const hits = needle === '' ? [] : searchGuide(needle);
  const rail = useRailCursor(
    needle,
    hits.length,
    (i) => router.history.push(guideRoute(hits[i]!.section.id)),
    () => setQuery(''),
  );
  const count = GUIDE_READING_ORDER.length;
  return (
    <nav aria-label="How to use" className="flex h-full flex-col gap-3 p-4">
      <div className="flex flex-col gap-0.5">
        <a href={`#${GUIDE_BASE}`} className="text-sm font-medium text-fg hover:underline">
          How to use
        </a>
        <p className="text-xs text-fg-faint">{count} sections · no setup required</p>
      </div>
      <RailSearch value={query} onChange={setQuery} placeholder="Search this guide" label="Search the How to Use guide" onKeyDown={rail.onKeyDown} />
      <div className="min-h-0 flex-1 overflow-y-auto">
        {needle !== '' ? (
          hits.length === 0 ? (
            <p className="px-2 text-sm text-fg-muted">
              Nothing in this guide matches “{needle}”. The search runs over every title and every line of the {counted(count, 'section')} — it does not
              reach the Plim repo, which is what the Library screen is for.
            </p>
          ) : (
            <section>
              <h3 className="flex justify-between px-2 pb-1 font-mono text-xs uppercase tracking-label text-fg-faint">
                Results <span>{hits.length}</span>
              </h3>
              <ul>
                {hits.map((hit, index) => (
                  <li key={hit.section.id}>
                    <a
                      href={guideHref(hit.section.id)}
                      aria-current={index === rail.cursor ? 'true' : undefined}
                      onMouseEnter={() => rail.setCursor(index)}
                      className={cn(ROW, index === rail.cursor && 'bg-bg-selected text-fg')}
                    >
                      <span className="block font-medium">{hit.section.title}</span>
                      <span className="line-clamp-2 text-xs">{hit.snippet}</span>
                    </a>
                  </li>
                ))}
              </ul>
            </section>
          )
        ) : (
          guideNav().map((group) => (
            <section key={group.id} className="mb-4">
              <h3 className="flex justify-between px-2 pb-1 font-mono text-xs uppercase tracking-label text-fg-faint">
                {group.label} <span>{group.sections.length}</span>
              </h3>
              <ul>
                {group.sections.map((s) => (
                  <li key={s.id}>
                    <a
                      href={guideHref(s.id)}
                      aria-current={s.id === activeId ? 'page' : undefined}
                      className={cn(ROW, s.id === activeId && 'bg-bg-selected text-fg')}
                    >
                      {s.title}
                    </a>
                  </li>
                ))}
              </ul>
            </section>
          ))
        )}
      </div>
      <p className="text-xs text-fg-faint">Works offline</p>
    </nav>
  );
}
