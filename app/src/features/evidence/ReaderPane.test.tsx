import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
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
