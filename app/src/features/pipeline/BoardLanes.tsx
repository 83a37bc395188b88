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
 * scroll frame, so they live on the element, never in state. Measured on a
 * passive scroll, on a resize of the scroller, and when its content changes
 * width inside an unchanged box; a re-render of the board measures nothing.
 * A resize observer reports first after the first layout and before the
 * first paint, so the fade is right in the first frame without forcing a
 * layout of its own; without one, the flags are measured once on mounting.
 */
export function useOverflowFlags(ref: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const update = () => writeOverflowFlags(el);
    el.addEventListener('scroll', update, { passive: true });
    let observer: ResizeObserver | null = null;
    if (typeof ResizeObserver === 'undefined') update();
    else {
      observer = new ResizeObserver(update);
      observer.observe(el);
      if (el.firstElementChild) observer.observe(el.firstElementChild);
    }
    return () => {
      el.removeEventListener('scroll', update);
      observer?.disconnect();
    };
  }, [ref]);
}

/** Where a card sits in its lane's whole list, for assistive technology: the list may hold only part of it. */
export interface CardPlace {
  /** 1-based. */
  readonly position: number;
  readonly of: number;
}

export interface BoardLanesProps {
  columns: readonly BoardColumn<ProjectRow>[];
  renderCard: (project: ProjectRow, place: CardPlace) => ReactNode;
}

/** Cards a lane adds each time the end of its drawn cards comes near, as its list is scrolled or tabbed through. */
export const LANE_WINDOW = 6;

/** The shortest card (client and one line of name) and the gap after it, in CSS pixels. */
const SHORTEST_CARD_PX = 106;
/** What the lane's list leaves of the window's height (its max-h, 22rem) and its least height (min-h-40). */
const LANE_LIST_INSET_PX = 352;
const LANE_LIST_MIN_PX = 160;

/**
 * The cards a lane draws in the board's first frame: as many of the
 * shortest card as its list shows at this window height, so the frame is
 * whole wherever a person looks, and no card below the fold is laid out or
 * painted before that frame.
 */
export function laneFold(windowHeight: number): number {
  const list = Math.max(LANE_LIST_MIN_PX, windowHeight - LANE_LIST_INSET_PX);
  return Math.ceil(list / SHORTEST_CARD_PX);
}

/** How far below a lane's visible end the next window is drawn, so scrolling never meets a blank. */
const LANE_LOOKAHEAD = '0px 0px 120px 0px';

/**
 * A lane's cards, drawn a window at a time so a board of a thousand projects
 * paints in one frame. The count in the header is the lane's whole count; the
 * list says how many it holds and each card its place in them; the end of
 * the drawn cards coming into view, or Tab reaching the last of them, draws
 * the next window before the next card is needed.
 */
function LaneList({ projects, renderCard }: { projects: readonly ProjectRow[]; renderCard: BoardLanesProps['renderCard'] }) {
  const [shown, setShown] = useState(() => laneFold(window.innerHeight));
  const list = useRef<HTMLUListElement>(null);
  const end = useRef<HTMLLIElement>(null);
  const more = projects.length > shown;
  const grow = () => setShown((n) => (n < projects.length ? n + LANE_WINDOW : n));
  useEffect(() => {
    const root = list.current;
    const target = end.current;
    if (!more || !root || !target || typeof IntersectionObserver === 'undefined') return;
    // A new observer per window: its first report says whether the list is still short of its end.
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) setShown((n) => n + LANE_WINDOW);
    }, { root, rootMargin: LANE_LOOKAHEAD });
    observer.observe(target);
    return () => observer.disconnect();
  }, [more, shown]);
  const of = projects.length;
  return (
    <ul
      ref={list}
      aria-label={`${of} ${of === 1 ? 'project' : 'projects'}`}
      className="flex max-h-[calc(100dvh-22rem)] min-h-40 flex-col gap-2 overflow-y-auto p-1"
      onFocus={(event) => {
        // Focus on the last drawn card: draw the next window, so Tab walks on into it.
        if (more && event.target.closest('li') === list.current?.lastElementChild?.previousElementSibling) grow();
      }}
    >
      {projects.slice(0, shown).map((p, i) => renderCard(p, { position: i + 1, of }))}
      {more && <li ref={end} aria-hidden="true" className="h-24 shrink-0" data-lane-more="" />}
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
          // One mask per pair of flags, set on this element alone: a flag
          // carried in an inherited variable would restyle every card below.
          'data-[overflow-start=true]:[mask-image:linear-gradient(to_right,transparent,black_40px)]',
          'data-[overflow-end=true]:[mask-image:linear-gradient(to_right,black_calc(100%-40px),transparent)]',
          'data-[overflow-start=true]:data-[overflow-end=true]:[mask-image:linear-gradient(to_right,transparent,black_40px,black_calc(100%-40px),transparent)]',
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
