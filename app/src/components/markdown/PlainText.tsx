// A text shown exactly as it stands, in monospaced type. It is drawn in
// blocks of lines: a block off screen is neither laid out nor painted until
// it scrolls near, so a text of any size paints, while the page still holds
// all of it for find and copy. Ligatures are off: the characters are read as
// typed, and one engine lays out a long run of ">" or "=" in the mono face's
// ligatures in time that grows with the square of the run.
import { useLayoutEffect, useMemo, useRef, useState, type ClipboardEvent, type RefObject } from 'react';
import { cn } from '@/lib/cn';
import { estimatedRows, textBlocks, type TextBlock } from '@/lib/markdown/textBlocks';

export interface PlainTextProps {
  text: string;
  className?: string;
}

interface Measure {
  /** Characters that fit on one row. */
  readonly columns: number;
  readonly linePx: number;
}

// Until the view has been measured: a card's width at the body size.
const UNMEASURED: Measure = { columns: 60, linePx: 20 };
const PROBE = 'x'.repeat(64);

function measure(el: HTMLElement): Measure | null {
  const style = getComputedStyle(el);
  const probe = document.createElement('span');
  probe.textContent = PROBE;
  probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre';
  el.append(probe);
  const charPx = probe.getBoundingClientRect().width / PROBE.length;
  probe.remove();
  const width = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const linePx = parseFloat(style.lineHeight);
  if (!(charPx > 0 && width > 0 && linePx > 0)) return null;
  return { columns: Math.max(1, Math.floor(width / charPx)), linePx };
}

// The room a block keeps before it is first drawn follows the view's width.
function useMeasure(ref: RefObject<HTMLElement | null>): Measure {
  const [measured, setMeasured] = useState<Measure>(UNMEASURED);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const update = () => {
      const next = measure(el);
      if (next) setMeasured((m) => (m.columns === next.columns && m.linePx === next.linePx ? m : next));
    };
    update();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(update);
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref]);
  return measured;
}

// Where in the text a point of a selection inside `pre` falls: a point in a
// block's characters, at a block's edge, or between blocks. Null for a point
// outside the text.
function textOffset(pre: HTMLElement, blocks: readonly TextBlock[], starts: readonly number[], node: Node, offset: number): number | null {
  if (node === pre) return offset < blocks.length ? starts[offset]! : starts[blocks.length]!;
  const block = node.nodeType === Node.TEXT_NODE ? node.parentNode : node;
  if (block === null || block.parentNode !== pre) return null;
  const index = Array.prototype.indexOf.call(pre.childNodes, block);
  if (index < 0) return null;
  if (node !== block) return starts[index]! + offset;
  return offset === 0 ? starts[index]! : starts[index + 1]!;
}

export function PlainText({ text, className }: PlainTextProps) {
  const ref = useRef<HTMLPreElement | null>(null);
  const blocks = useMemo(() => textBlocks(text), [text]);
  const { columns, linePx } = useMeasure(ref);
  // Each block is a box of its own, so the browser's copy puts a line break
  // between two blocks, inside a line cut across them too: a copy made within
  // the text takes its characters from the text itself.
  const copy = (event: ClipboardEvent<HTMLPreElement>) => {
    const selection = window.getSelection();
    if (!selection || selection.rangeCount !== 1 || selection.isCollapsed) return;
    const range = selection.getRangeAt(0);
    const pre = event.currentTarget;
    const starts = [0];
    for (const block of blocks) starts.push(starts.at(-1)! + block.text.length);
    const from = textOffset(pre, blocks, starts, range.startContainer, range.startOffset);
    const to = textOffset(pre, blocks, starts, range.endContainer, range.endOffset);
    if (from === null || to === null) return;
    event.clipboardData.setData('text/plain', text.slice(from, to));
    event.preventDefault();
  };
  return (
    <pre
      ref={ref}
      onCopy={copy}
      className={cn(
        'max-w-full min-w-0 rounded-md border border-line bg-sunken p-3 font-mono text-sm leading-[1.6] whitespace-pre-wrap break-words',
        "[font-variant-ligatures:none] [font-feature-settings:'liga'_0,'calt'_0]",
        className,
      )}
    >
      {blocks.map((block, i) => (
        <span
          key={i}
          className="block [content-visibility:auto]"
          style={{ containIntrinsicHeight: `auto ${Math.ceil(estimatedRows(block, columns) * linePx)}px` }}
        >
          {block.text}
        </span>
      ))}
    </pre>
  );
}
