// @vitest-environment jsdom
// (A lane's laid-out width is stubbed on Element's prototype, where jsdom keeps it and the lighter page does not.)
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { ProjectRow } from '@/lib/supabase';
import { BoardLanes, LANE_WINDOW, laneFold, writeOverflowFlags, type CardPlace } from './BoardLanes';
import { buildBoard } from './model';

const build = (i: number, stage = 2) =>
  ({ id: `p${i}`, name: `Build ${String(i).padStart(2, '0')}`, client_name: 'Client', stage, status: 'active' }) as ProjectRow;

const card = (p: ProjectRow, place: CardPlace) => (
  <li key={p.id} aria-posinset={place.position} aria-setsize={place.of}>
    <a href={`#/projects/${p.id}`}>{p.name}</a>
  </li>
);

function lanes(count: number) {
  return buildBoard(Array.from({ length: count }, (_, i) => build(i))).columns;
}

/** Gives an element the scroll geometry a browser would lay out. */
function geometry(el: Element, g: { scrollLeft: number; scrollWidth: number; clientWidth: number }) {
  for (const [key, value] of Object.entries(g)) Object.defineProperty(el, key, { configurable: true, value });
}

class FakeResizeObserver {
  static live: FakeResizeObserver[] = [];
  readonly targets: Element[] = [];
  constructor(private readonly callback: () => void) {
    FakeResizeObserver.live.push(this);
  }
  observe(target: Element) {
    this.targets.push(target);
  }
  disconnect() {
    FakeResizeObserver.live = FakeResizeObserver.live.filter((o) => o !== this);
  }
  report() {
    this.callback();
  }
}

class FakeIntersectionObserver {
  static live: FakeIntersectionObserver[] = [];
  readonly targets: Element[] = [];
  constructor(
    private readonly callback: (entries: { isIntersecting: boolean }[]) => void,
    readonly options: IntersectionObserverInit,
  ) {
    FakeIntersectionObserver.live.push(this);
  }
  observe(target: Element) {
    this.targets.push(target);
  }
  disconnect() {
    FakeIntersectionObserver.live = FakeIntersectionObserver.live.filter((o) => o !== this);
  }
  report(isIntersecting: boolean) {
    this.callback([{ isIntersecting }]);
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  FakeResizeObserver.live = [];
  FakeIntersectionObserver.live = [];
});

describe('writeOverflowFlags', () => {
  // Seven 256-pixel lanes in a 1,072-pixel scroller: 792 pixels of travel.
  it.each([
    { at: 'no overflow', scrollLeft: 0, scrollWidth: 1000, clientWidth: 1000, start: 'false', end: 'false' },
    { at: 'the start', scrollLeft: 0, scrollWidth: 1864, clientWidth: 1072, start: 'false', end: 'true' },
    { at: 'one pixel in', scrollLeft: 1, scrollWidth: 1864, clientWidth: 1072, start: 'false', end: 'true' },
    { at: 'the middle', scrollLeft: 400, scrollWidth: 1864, clientWidth: 1072, start: 'true', end: 'true' },
    { at: 'the end', scrollLeft: 792, scrollWidth: 1864, clientWidth: 1072, start: 'true', end: 'false' },
    { at: 'half a pixel short of the end', scrollLeft: 791.5, scrollWidth: 1864, clientWidth: 1072, start: 'true', end: 'false' },
    { at: 'the middle, right to left', scrollLeft: -400, scrollWidth: 1864, clientWidth: 1072, start: 'true', end: 'true' },
  ])('at $at: start $start, end $end', ({ scrollLeft, scrollWidth, clientWidth, start, end }) => {
    const el = document.createElement('div');
    geometry(el, { scrollLeft, scrollWidth, clientWidth });
    writeOverflowFlags(el);
    expect([el.dataset.overflowStart, el.dataset.overflowEnd]).toEqual([start, end]);
  });
});

describe('the lane scroller', () => {
  it('measures on its observer, on scroll and on resize, never on a re-render', () => {
    vi.stubGlobal('ResizeObserver', FakeResizeObserver);
    const { container, rerender } = render(<BoardLanes columns={lanes(3)} renderCard={card} />);
    const scroller = container.querySelector<HTMLElement>('[data-board-lanes]')!;
    const [observer] = FakeResizeObserver.live;
    // The scroller and its track: a wider track inside an unchanged box is a content change.
    expect(observer.targets).toEqual([scroller, scroller.firstElementChild]);

    geometry(scroller, { scrollLeft: 0, scrollWidth: 1864, clientWidth: 1072 });
    act(() => observer.report());
    expect([scroller.dataset.overflowStart, scroller.dataset.overflowEnd]).toEqual(['false', 'true']);

    geometry(scroller, { scrollLeft: 792, scrollWidth: 1864, clientWidth: 1072 });
    rerender(<BoardLanes columns={lanes(4)} renderCard={card} />);
    expect([scroller.dataset.overflowStart, scroller.dataset.overflowEnd]).toEqual(['false', 'true']);

    fireEvent.scroll(scroller);
    expect([scroller.dataset.overflowStart, scroller.dataset.overflowEnd]).toEqual(['true', 'false']);

    geometry(scroller, { scrollLeft: 0, scrollWidth: 1864, clientWidth: 1864 });
    act(() => observer.report());
    expect([scroller.dataset.overflowStart, scroller.dataset.overflowEnd]).toEqual(['false', 'false']);
  });

  it('measures once on mounting where there is no resize observer', () => {
    vi.stubGlobal('ResizeObserver', undefined);
    vi.spyOn(Element.prototype, 'scrollWidth', 'get').mockReturnValue(1864);
    vi.spyOn(Element.prototype, 'clientWidth', 'get').mockReturnValue(1072);
    const { container } = render(<BoardLanes columns={lanes(3)} renderCard={card} />);
    const scroller = container.querySelector<HTMLElement>('[data-board-lanes]')!;
    expect([scroller.dataset.overflowStart, scroller.dataset.overflowEnd]).toEqual(['false', 'true']);
  });
});

describe('a windowed lane', () => {
  const laneList = () => {
    const lane = screen.getByRole('region', { name: 'Build stage 2 — Planning' });
    return { lane, list: within(lane).getByRole('list', { name: '30 projects' }) };
  };
  const names = (list: HTMLElement) => within(list).getAllByRole('link').map((a) => a.textContent);
  const order = (n: number) => Array.from({ length: n }, (_, i) => `Build ${String(i).padStart(2, '0')}`);

  const first = () => laneFold(window.innerHeight);

  it('keeps the whole count and tells each card its place in it', () => {
    render(<BoardLanes columns={lanes(30)} renderCard={card} />);
    const { lane, list } = laneList();
    expect(within(lane).getByText('30')).toBeTruthy();
    const items = within(list).getAllByRole('listitem');
    expect(items).toHaveLength(first());
    expect(items.map((li) => [li.getAttribute('aria-posinset'), li.getAttribute('aria-setsize')])).toEqual(
      order(first()).map((_, i) => [String(i + 1), '30']),
    );
  });

  // The list shows the window's height less 22rem, at least 10rem; the shortest card and its gap take 106 px.
  it.each([
    ['the smallest window', 640, 3],
    ['a laptop', 800, 5],
    ['a tall screen', 1080, 7],
    ['a window shorter than the list can be', 400, 2],
  ])('draws first what fills the lane on %s (%i px high): %i cards, the rest left below the fold', (_name, height, cards) => {
    vi.stubGlobal('innerHeight', height);
    render(<BoardLanes columns={lanes(30)} renderCard={card} />);
    expect(within(laneList().list).getAllByRole('link')).toHaveLength(cards);
  });

  it('draws the next window when the end of the drawn cards comes near, and stops at the last card', () => {
    vi.stubGlobal('IntersectionObserver', FakeIntersectionObserver);
    render(<BoardLanes columns={lanes(30)} renderCard={card} />);
    const { list } = laneList();
    const watching = () => FakeIntersectionObserver.live.find((o) => o.options.root === list)!;
    expect(watching().targets).toEqual([list.querySelector('[data-lane-more]')]);

    act(() => watching().report(false));
    expect(names(list)).toEqual(order(first()));
    act(() => watching().report(true));
    expect(names(list)).toEqual(order(first() + LANE_WINDOW));

    while (list.querySelector('[data-lane-more]')) act(() => watching().report(true));
    expect(names(list)).toEqual(order(30));
    expect(FakeIntersectionObserver.live.some((o) => o.options.root === list)).toBe(false);
  });
});
