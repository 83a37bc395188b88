import { useLayoutEffect, useRef, type ReactNode, type RefObject } from 'react';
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
        <ul className="flex max-h-[calc(100dvh-22rem)] min-h-40 flex-col gap-2 overflow-y-auto p-1">
          {projects.map((p) => renderCard(p))}
        </ul>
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
