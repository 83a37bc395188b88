// The markdown benchmark's page: draws one text at a time through the views
// that lay out markdown (an archived evidence file, a library document) or
// through the plain-text view a text past the bound is shown in, and times
// it. Built by bench/measure-markdown.mjs, never shipped.
import '@/lib/zodSetup';
import { bootTheme } from '@/lib/theme';
import type { ReactElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import '@/styles/index.css';
import { Markdown } from '@/components/markdown/Markdown';
import { PlainText } from '@/components/markdown/PlainText';
import { RawMarkdown } from '@/features/evidence/RawMarkdown';
import { largestWithin, proseOf, REFERENCES, SHAPES } from './markdownShapes';

export type View = 'evidence' | 'library' | 'plain';

function element(view: View, text: string): ReactElement {
  if (view === 'evidence') return <RawMarkdown>{text}</RawMarkdown>;
  if (view === 'library') return <Markdown fromPath="docs/bench.md" repoRoot="" onAnchor={() => undefined}>{text}</Markdown>;
  return <PlainText text={text} />;
}

declare global {
  interface Window {
    afterFrame: (done: () => void) => void;
    bench: {
      shapes: () => { name: string; limit: string }[];
      references: () => string[];
      /** The shape's largest text the bound lays out as markdown. */
      shape: (name: string) => string;
      reference: (name: string) => string;
      prose: (length: number) => string;
      /** Draws `text` in `view`: ms from the render until the frame holding it is drawn, and whether the bound refused it. */
      draw: (view: View, text: string) => Promise<{ ms: number; refused: boolean }>;
    };
  }
}

const frameDrawn = () => new Promise<void>((resolve) => requestAnimationFrame(() => window.afterFrame(resolve)));

// Growing a shape runs the bound some thirty times: once a page.
const grown = new Map<string, string>();

bootTheme();
const page = document.getElementById('root')!;
window.bench = {
  shapes: () => SHAPES.map(({ name, limit }) => ({ name, limit })),
  shape(name) {
    let text = grown.get(name);
    if (text === undefined) {
      const shape = SHAPES.find((s) => s.name === name);
      if (!shape) throw new Error(`no shape named ${name}`);
      text = shape.make(largestWithin(shape.make));
      grown.set(name, text);
    }
    return text;
  },
  references: () => REFERENCES.map((r) => r.name),
  reference(name) {
    const reference = REFERENCES.find((r) => r.name === name);
    if (!reference) throw new Error(`no document named ${name}`);
    return reference.make();
  },
  prose: proseOf,
  async draw(view, text) {
    const host = document.createElement('div');
    host.style.cssText = 'width:960px;padding:16px';
    page.append(host);
    const root = createRoot(host);
    await frameDrawn();
    const start = performance.now();
    flushSync(() => root.render(element(view, text)));
    await frameDrawn();
    const ms = performance.now() - start;
    const refused = view !== 'plain' && host.querySelector('[role="note"]') !== null;
    root.unmount();
    host.remove();
    await frameDrawn();
    return { ms, refused };
  },
};
