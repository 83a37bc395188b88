import { FolderOpen } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { Markdown } from '@/components/markdown';
import { revealInFiles } from '@/components/markdown/openExternal';
import { Badge } from '@/components/ui/Badge';
import { cn } from '@/lib/cn';
import { SECTION_LABELS, createSlugger, libraryHref, type LibraryEntry } from '@/lib/library';
import { revealLabel } from '@/lib/platform';

export interface DocViewProps {
  entry: LibraryEntry;
  /** The clone's root; empty when the document is not read from a clone. */
  repoRoot: string;
  /** The slug from the address's "h" parameter, or null. */
  anchor: string | null;
}

export interface TocItem {
  readonly depth: 2 | 3;
  readonly text: string;
  readonly slug: string;
}

export const TOC_MIN_ITEMS = 3;
const SPY_LINE_PX = 140;

export function readingMinutes(text: string): number {
  return Math.max(1, Math.round(text.length / 5.5 / 220));
}

function scrollToHeading(el: Element | null) {
  if (el && typeof (el as HTMLElement).scrollIntoView === 'function') (el as HTMLElement).scrollIntoView({ block: 'start' });
}

export function DocView({ entry, repoRoot, anchor }: DocViewProps) {
  const body = useRef<HTMLDivElement>(null);
  const [toc, setToc] = useState<TocItem[]>([]);
  const [active, setActive] = useState<string | null>(null);

  // Ids come from the headings as rendered, one fresh slugger per render of
  // the document, so an anchor matches what the reader sees.
  useLayoutEffect(() => {
    const root = body.current;
    if (!root) return;
    const slug = createSlugger();
    const items: TocItem[] = [];
    for (const h of root.querySelectorAll('h1, h2, h3, h4, h5, h6')) {
      const id = slug(h.textContent ?? '');
      h.id = id;
      const depth = Number(h.tagName.slice(1));
      if (depth === 2 || depth === 3) items.push({ depth, text: h.textContent ?? '', slug: id });
    }
    setToc(items);
    setActive(items[0]?.slug ?? null);
  }, [entry.path, entry.text]);

  const jump = useCallback((slug: string) => {
    requestAnimationFrame(() => scrollToHeading(document.getElementById(slug)));
    setActive(slug);
  }, []);

  useEffect(() => {
    if (anchor) jump(anchor);
  }, [anchor, jump, entry.path, entry.text]);

  useEffect(() => {
    if (toc.length === 0 || typeof IntersectionObserver === 'undefined') return;
    const recompute = () => {
      let current = toc[0]!.slug;
      for (const item of toc) {
        const el = document.getElementById(item.slug);
        if (el && el.getBoundingClientRect().top <= SPY_LINE_PX) current = item.slug;
      }
      setActive(current);
    };
    const observer = new IntersectionObserver(recompute, { rootMargin: '-120px 0px -60% 0px', threshold: [0, 1] });
    for (const item of toc) {
      const el = document.getElementById(item.slug);
      if (el) observer.observe(el);
    }
    return () => observer.disconnect();
  }, [toc]);

  const reveal = revealLabel();
  return (
    <div className="flex gap-10">
      <article className="min-w-0 flex-1">
        <div className="mb-6 flex flex-wrap items-center gap-2 text-xs text-fg-muted">
          <span className="font-mono">{entry.path}</span>
          <Badge>{SECTION_LABELS[entry.section]}</Badge>
          <span>{readingMinutes(entry.text)} min</span>
          {repoRoot !== '' && (
            <button
              type="button"
              aria-label={`${reveal}: ${entry.path}`}
              title={`${reveal}: ${entry.path}`}
              onClick={() => revealInFiles(`${repoRoot}/${entry.path}`)}
              className="rounded p-1 hover:bg-bg-hover hover:text-fg"
            >
              <FolderOpen size={14} aria-hidden="true" />
            </button>
          )}
        </div>
        <div ref={body}>
          <Markdown fromPath={entry.path} repoRoot={repoRoot} onAnchor={jump}>
            {entry.text}
          </Markdown>
        </div>
        <div aria-hidden="true" className="h-[40vh]" />
      </article>
      {toc.length >= TOC_MIN_ITEMS && (
        <aside aria-label="On this page" className="sticky top-0 hidden w-56 shrink-0 self-start pt-1 xl:block">
          <p className="mb-2 font-mono text-xs uppercase tracking-label text-fg-faint">On this page</p>
          <ul className="flex flex-col gap-1 text-sm">
            {toc.map((item) => (
              <li key={item.slug} className={cn(item.depth === 3 && 'ps-3')}>
                <a
                  href={libraryHref(entry.path, item.slug)}
                  aria-current={item.slug === active ? 'location' : undefined}
                  onClick={(event) => {
                    event.preventDefault();
                    jump(item.slug);
                  }}
                  className={cn('text-fg-muted hover:text-fg', item.slug === active && 'font-medium text-fg')}
                >
                  {item.text}
                </a>
              </li>
            ))}
          </ul>
        </aside>
      )}
    </div>
  );
}
