import { useEffect, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { MONO_LABEL, MONO_NUM } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { NO_VALUE } from '@/lib/format';
import type { BoardColumn } from './model';
import type { ProjectRow } from '@/lib/supabase';

/** Scroll positions within this many pixels of an edge count as at the edge (fractional scrolling). */
const EDGE_TOLERANCE_PX = 1;

/** Writes the two overflow flags onto the scroller: content before the start, content past the end. */
export function writeOverflowFlags(el: HTMLElement): void {
  const start = Math.abs(el.scrollLeft) > EDGE_TOLERANCE_PX;
  const end = el.scrollWidth - el.clientWidth - Math.abs(el.scrollLeft) > EDGE_TOLERANCE_PX;
  if (el.dataset.overflowStart !== String(start)) el.dataset.overflowStart = String(start);
  if (el.dataset.overflowEnd !== String(end)) el.dataset.overflowEnd = String(end);
}

/**
 * Keeps the flags right without re-rendering anything: they change on every
 * scroll frame, so they live on the element, never in state. Measured before
 * the first paint, on scroll, on a resize of the scroller, and when its
 * content changes width inside an unchanged box.
 */
export function useOverflowFlags(ref: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const el = ref.current;
    if (el) writeOverflowFlags(el);
  });
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const update = () => writeOverflowFlags(el);
    el.addEventListener('scroll', update, { passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(update);
    observer?.observe(el);
    if (el.firstElementChild) observer?.observe(el.firstElementChild);
    return () => {
      el.removeEventListener('scroll', update);
      observer?.disconnect();
    };
  }, [ref]);
}

export interface BoardLanesProps {
  columns: readonly BoardColumn<ProjectRow>[];
  renderCard: (project: ProjectRow) => ReactNode;
}

/** Cards a lane draws at first; the rest follow as its list is scrolled or tabbed through. */
export const LANE_WINDOW = 12;

/**
 * A lane's cards, drawn a window at a time so a board of a thousand projects
 * paints in one frame. The count in the header is the lane's whole count; the
 * list says how many it holds; reaching its end by scroll or by Tab draws
 * the next window before the next card is needed.
 */
function LaneList({ projects, renderCard }: { projects: readonly ProjectRow[]; renderCard: BoardLanesProps['renderCard'] }) {
  const [shown, setShown] = useState(LANE_WINDOW);
  const list = useRef<HTMLUListElement>(null);
  const more = projects.length > shown;
  const grow = () => setShown((n) => (n < projects.length ? n + LANE_WINDOW : n));
  useEffect(() => {
    const el = list.current;
    if (!el || !more) return;
    const onScroll = () => {
      if (el.scrollTop + el.clientHeight >= el.scrollHeight - 200) grow();
    };
    el.addEventListener('scroll', onScroll, { passive: true });
    return () => el.removeEventListener('scroll', onScroll);
  });
  return (
    <ul
      ref={list}
      aria-label={`${projects.length} ${projects.length === 1 ? 'project' : 'projects'}`}
      className="flex max-h-[calc(100dvh-22rem)] min-h-40 flex-col gap-2 overflow-y-auto p-1"
      onFocus={(event) => {
        // Focus on the last drawn card: draw the next window, so Tab walks on into it.
        if (more && event.target.closest('li') === list.current?.lastElementChild?.previousElementSibling) grow();
      }}
    >
      {projects.slice(0, shown).map((p) => renderCard(p))}
      {more && <li aria-hidden="true" className="h-24 shrink-0" data-lane-more="" />}
    </ul>
  );
}

function Lane({ column, renderCard }: { column: BoardColumn<ProjectRow>; renderCard: BoardLanesProps['renderCard'] }) {
  const { stage, meta, projects } = column;
  return (
    <section
      aria-label={`Build stage ${stage} — ${meta.name}`}
      className="flex w-64 shrink-0 flex-col gap-3 border-s border-line ps-3"
    >
      <header className="flex flex-col gap-0.5">
        <div className="flex items-baseline justify-between gap-2">
          <h3 className="truncate font-medium text-fg">
            <span className={MONO_NUM}>{stage}</span> · {meta.name}
          </h3>
          <span className={cn(MONO_NUM, 'text-sm text-fg-muted')}>{projects.length > 0 ? projects.length : NO_VALUE}</span>
        </div>
        <span className={cn(MONO_LABEL, 'truncate text-fg-muted')}>{meta.ownerShort}</span>
      </header>
      {projects.length === 0 ? (
        <p className="rounded-lg border border-dashed border-line px-3 py-6 text-center text-sm text-fg-muted">
          Nothing in {meta.name}.
        </p>
      ) : (
        <LaneList projects={projects} renderCard={renderCard} />
      )}
    </section>
  );
}

/**
 * Seven lanes running to the window's edges: the outer box cancels the page
 * gutter and clips, so nothing inside can widen the page; the inner box
 * scrolls and fades whichever edge has content behind it.
 */
export function BoardLanes({ columns, renderCard }: BoardLanesProps) {
  const scroller = useRef<HTMLDivElement>(null);
  useOverflowFlags(scroller);
  return (
    <div className="-mx-[var(--gutter)] overflow-hidden">
      <div
        ref={scroller}
        data-board-lanes=""
        className={cn(
          'relative overflow-x-auto px-[var(--gutter)] pb-2',
          '[--fade-end:0px] [--fade-start:0px] data-[overflow-end=true]:[--fade-end:40px] data-[overflow-start=true]:[--fade-start:40px]',
          '[mask-image:linear-gradient(to_right,transparent,black_var(--fade-start),black_calc(100%-var(--fade-end)),transparent)]',
        )}
      >
        <div className="flex w-max gap-3">
          {columns.map((column) => (
            <Lane key={column.stage} column={column} renderCard={renderCard} />
          ))}
        </div>
      </div>
    </div>
  );
}
