// The one gate in front of every markdown renderer: a text past the bounds
// of `markdownExcess` is shown as preformatted text under a note, whole and
// unchanged, instead of being laid out.
import { useMemo, type ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { excessNote, markdownExcess } from '@/lib/markdown/bound';
import { PlainText } from './PlainText';

export interface MarkdownBoundProps {
  /** The markdown text the children would lay out. */
  text: string;
  /** The formatted rendering, used only when the text is within the bounds. */
  children: ReactNode;
  className?: string;
}

export function MarkdownBound({ text, children, className }: MarkdownBoundProps) {
  const excess = useMemo(() => markdownExcess(text), [text]);
  if (!excess) return <>{children}</>;
  return (
    <div className={cn('flex w-full min-w-0 flex-col gap-2', className)}>
      <p role="note" className="text-sm text-fg-muted">
        {excessNote(excess)}
      </p>
      <PlainText text={text} />
    </div>
  );
}
