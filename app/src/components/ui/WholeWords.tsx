import { useRef, useState } from 'react';
import { cn } from '@/lib/cn';
import { useRemeasure } from './useRemeasure';

/** What a line shows of its text: `shown` on screen, `rest` only to assistive technology. */
export interface WordFit {
  shown: string;
  rest: string;
}

/**
 * The longest run of whole words from the start of `text` that fits `room`
 * with an ellipsis after it, or all of it when all of it fits. `widthTo(end)`
 * is the drawn width of `text` up to `end`; `ellipsis` is the width of "…".
 * When not even the first word fits, nothing is shown.
 */
export function fitWholeWords(text: string, room: number, widthTo: (end: number) => number, ellipsis: number): WordFit {
  if (widthTo(text.length) <= room) return { shown: text, rest: '' };
  let best = 0;
  // A no-break space joins its neighbours into one word.
  for (const match of text.matchAll(/(?:\S|\u00a0)+/gu)) {
    const end = match.index + match[0].length;
    if (end === text.length) break;
    if (widthTo(end) + ellipsis > room) break;
    best = end;
  }
  return { shown: text.slice(0, best), rest: text.slice(best) };
}

/** Draws `text` in a hidden copy inside `host`, in its font, and measures prefixes of it. */
function measureIn(host: HTMLElement, text: string) {
  const probe = document.createElement('span');
  probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;inset-inline-start:0;top:0';
  probe.setAttribute('aria-hidden', 'true');
  const words = document.createTextNode(text);
  const mark = document.createElement('span');
  mark.textContent = '…';
  probe.append(words, mark);
  host.append(probe);
  const range = document.createRange();
  const widths = new Map<number, number>();
  const widthTo = (end: number) => {
    if (!widths.has(end)) {
      range.setStart(words, 0);
      range.setEnd(words, end);
      widths.set(end, range.getBoundingClientRect().width);
    }
    return widths.get(end)!;
  };
  return { widthTo, ellipsis: mark.getBoundingClientRect().width, done: () => probe.remove() };
}

/**
 * One line of text that is cut only between words, with an ellipsis, and
 * left out when not even its first word fits: never a stub of a word. The
 * line's width must come from its layout, not from its text. The whole text
 * stays in the tooltip and, in order, in the accessibility tree.
 */
export function WholeWords({ text, className }: { text: string; className?: string }) {
  const host = useRef<HTMLSpanElement>(null);
  const [fit, setFit] = useState<WordFit>({ shown: text, rest: '' });

  useRemeasure(
    host,
    (el) => {
      const room = el.clientWidth;
      // Nothing laid out (a test document, a hidden bar): nothing to cut for.
      if (room === 0 && el.getClientRects().length === 0) return setFit({ shown: text, rest: '' });
      const { widthTo, ellipsis, done } = measureIn(el, text);
      const next = fitWholeWords(text, room, widthTo, ellipsis);
      done();
      setFit((now) => (now.shown === next.shown && now.rest === next.rest ? now : next));
    },
    text,
  );

  return (
    <span ref={host} className={cn('relative block overflow-hidden whitespace-nowrap', className)} title={text} dir="auto">
      {fit.shown}
      {fit.rest ? (
        <>
          {fit.shown ? <span aria-hidden="true">…</span> : null}
          <span className="sr-only">{fit.rest}</span>
        </>
      ) : null}
    </span>
  );
}
