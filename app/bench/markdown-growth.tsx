// The markdown growth benchmark's entry (never shipped): the renderer as a
// screen draws a file, bound included, to static markup.
import { renderToStaticMarkup } from 'react-dom/server';
import { Markdown } from '@/components/markdown';

export const render = (text: string) =>
  renderToStaticMarkup(
    <Markdown fromPath="docs/report.md" repoRoot="" onAnchor={() => {}}>
      {text}
    </Markdown>,
  );
