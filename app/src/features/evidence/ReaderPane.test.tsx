import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ReaderPane } from './ReaderPane';

// jsdom lays nothing out: the pane is given the geometry of a long text.
function pane(scrollHeight: number, scrollTop: number) {
  render(
    <ReaderPane label="The archived file">
      <pre>text</pre>
    </ReaderPane>,
  );
  const el = screen.getByRole('region', { name: 'The archived file' });
  let top = scrollTop;
  Object.defineProperty(el, 'scrollHeight', { value: scrollHeight });
  Object.defineProperty(el, 'scrollTop', { get: () => top, set: (value: number) => (top = Math.min(value, scrollHeight - 400)) });
  return el;
}

describe('ReaderPane', () => {
  it.each([
    ['End', { key: 'End' }, 0, 89_242],
    ['Ctrl+End', { key: 'End', ctrlKey: true }, 0, 89_242],
    ['Home', { key: 'Home' }, 40_000, 0],
    ['Ctrl+Home', { key: 'Home', ctrlKey: true }, 40_000, 0],
  ])('goes to the far end of the text on %s', (_name, key, from, to) => {
    const el = pane(89_642, from);
    const unhandled = fireEvent.keyDown(el, key);
    expect([el.scrollTop, unhandled]).toEqual([to, false]);
  });

  it('leaves Shift with Home or End, and every other key, to the page', () => {
    const el = pane(89_642, 500);
    expect([fireEvent.keyDown(el, { key: 'End', shiftKey: true }), fireEvent.keyDown(el, { key: 'PageDown' }), el.scrollTop]).toEqual([true, true, 500]);
  });
});

// Stands in for the layout's resize notices, delivered when a test says so.
class FakeResizeObserver {
  static live = new Set<FakeResizeObserver>();
  constructor(private readonly notice: () => void) {}
  observe() {
    FakeResizeObserver.live.add(this);
  }
  disconnect() {
    FakeResizeObserver.live.delete(this);
  }
  static resize() {
    for (const observer of [...FakeResizeObserver.live]) observer.notice();
  }
}

describe('ReaderPane at the end of a text still being drawn', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    FakeResizeObserver.live.clear();
  });

  // Blocks near the end take their own height only after the view reaches them.
  function growingPane() {
    vi.stubGlobal('ResizeObserver', FakeResizeObserver);
    render(
      <ReaderPane label="The archived file">
        <pre>text</pre>
      </ReaderPane>,
    );
    const el = screen.getByRole('region', { name: 'The archived file' });
    let height = 50_000;
    let top = 0;
    Object.defineProperty(el, 'scrollHeight', { get: () => height });
    Object.defineProperty(el, 'scrollTop', { get: () => top, set: (value: number) => (top = Math.min(value, height - 400)) });
    const grow = () => {
      height += 1_000;
      FakeResizeObserver.resize();
    };
    return { el, grow, fromEnd: () => height - 400 - top };
  }

  it('stays at the end as the text grows under it', () => {
    const { el, grow, fromEnd } = growingPane();
    fireEvent.keyDown(el, { key: 'End', ctrlKey: true });
    grow();
    grow();
    expect(fromEnd()).toBe(0);
  });

  it.each([
    ['the wheel', (el: HTMLElement) => fireEvent.wheel(el)],
    ['a press', (el: HTMLElement) => fireEvent.pointerDown(el)],
    ['a key', (el: HTMLElement) => fireEvent.keyDown(el, { key: 'ArrowUp' })],
  ])('lets the end go once the reader moves on with %s', (_name, move) => {
    const { el, grow, fromEnd } = growingPane();
    fireEvent.keyDown(el, { key: 'End' });
    move(el);
    grow();
    expect(fromEnd()).toBe(1_000);
  });
});
