import type { ComponentPropsWithoutRef } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { cn } from '@/lib/cn';
import { MONO_LABEL } from '@/components/ui/variants';
import { MarkdownBound } from '@/components/markdown/MarkdownBound';

export interface RawMarkdownProps {
  /** The markdown text. */
  children: string;
  className?: string;
}

const CELL = 'px-3 py-1.5';

// Built once for the module: a re-render of a long document does not rebuild it.
// The documents come from repositories anybody on a build can commit to, so
// nothing here may navigate, load or run: links become underlined text,
// images become a pill with their text, task boxes cannot be ticked, and raw
// HTML stays characters (no plug-in that interprets it is used).
const COMPONENTS: Components = {
  h1: ({ node: _n, className, ...p }) => (
    <h1 {...p} className={cn('mt-0 mb-2 text-xl leading-tight font-medium', className)} />
  ),
  h2: ({ node: _n, className, children, ...p }) => (
    <h2 {...p} className={cn('mt-5 mb-2 flex items-center gap-3 text-fg', className)}>
      <span className={MONO_LABEL}>{children}</span>
      <span aria-hidden="true" className="h-px flex-1 bg-line" />
    </h2>
  ),
  h3: ({ node: _n, className, ...p }) => <h3 {...p} className={cn('mt-4 mb-1.5 text-md font-medium', className)} />,
  h4: ({ node: _n, className, ...p }) => <h4 {...p} className={cn(MONO_LABEL, 'mt-4 mb-1.5 text-fg-muted', className)} />,
  h5: ({ node: _n, className, ...p }) => <h5 {...p} className={cn('mt-3 mb-1 font-medium text-fg-muted', className)} />,
  h6: ({ node: _n, className, ...p }) => <h6 {...p} className={cn('mt-3 mb-1 font-medium text-fg-faint', className)} />,
  p: ({ node: _n, className, ...p }) => <p {...p} className={cn('my-2 leading-[1.65]', className)} />,
  ul: ({ node: _n, className, ...p }) => (
    <ul {...p} className={cn('my-2 list-disc ps-5 marker:text-fg-faint', className)} />
  ),
  ol: ({ node: _n, className, ...p }) => (
    <ol {...p} className={cn('my-2 list-decimal ps-5 marker:font-mono marker:text-fg-faint', className)} />
  ),
  li: ({ node: _n, className, ...p }) => <li {...p} className={cn('[&>p]:my-1', className)} />,
  blockquote: ({ node: _n, className, ...p }) => (
    <blockquote
      {...p}
      className={cn(
        'my-3 rounded-e-md border-s-2 border-line-strong bg-sunken px-3 py-2 [&>p:first-child]:mt-0 [&>p:last-child]:mb-0',
        className,
      )}
    />
  ),
  hr: ({ node: _n, className, ...p }) => <hr {...p} className={cn('my-4 h-px border-0 bg-line', className)} />,
  code: ({ node: _n, className, ...p }) => (
    <code
      {...p}
      className={cn('rounded-sm border border-line bg-sunken px-1 font-mono text-[0.8125em]', className)}
    />
  ),
  pre: ({ node: _n, className, ...p }) => (
    <pre
      {...p}
      className={cn(
        'my-3 overflow-x-auto rounded-md border border-line bg-sunken p-3 font-mono text-sm leading-[1.6]',
        '[&_code]:rounded-none [&_code]:border-0 [&_code]:bg-transparent [&_code]:p-0 [&_code]:text-[1em]',
        className,
      )}
    />
  ),
  table: ({ node: _n, className, ...p }) => (
    <div className="my-3 overflow-x-auto rounded-md border border-line">
      <table {...p} className={cn('w-full border-collapse text-sm', className)} />
    </div>
  ),
  thead: ({ node: _n, className, ...p }) => <thead {...p} className={cn('bg-sunken', className)} />,
  th: ({ node: _n, className, style: _s, align: _a, ...p }) => (
    <th {...p} className={cn(MONO_LABEL, CELL, 'text-start whitespace-nowrap text-fg-muted', className)} />
  ),
  td: ({ node: _n, className, ...p }) => (
    <td
      {...p}
      className={cn(CELL, 'border-b border-line-faint align-top [&>p]:m-0 [tr:last-child>&]:border-b-0', className)}
    />
  ),
  strong: ({ node: _n, className, ...p }) => <strong {...p} className={cn('font-semibold', className)} />,
  em: ({ node: _n, className, ...p }) => <em {...p} className={cn('italic', className)} />,
  del: ({ node: _n, className, ...p }) => <del {...p} className={cn('text-fg-muted line-through', className)} />,
  input: ({ type, checked }: ComponentPropsWithoutRef<'input'> & { node?: unknown }) => {
    if (type !== 'checkbox') return null;
    const done = checked === true;
    return (
      <input
        type="checkbox"
        checked={done}
        disabled
        readOnly
        aria-label={done ? 'done' : 'not done'}
        className="me-1.5 align-middle"
      />
    );
  },
  a: ({ href, children }) => (
    <span title={href ?? ''} className="underline decoration-dotted underline-offset-2">
      {children}
    </span>
  ),
  img: ({ alt, src }) => (
    <span className="inline-flex items-center rounded-pill bg-sunken px-2 font-mono text-xs text-fg-muted">
      {alt || (typeof src === 'string' && src) || 'image'}
    </span>
  ),
};

const REMARK_PLUGINS = [remarkGfm];

/** A markdown document shown read-only and inert, dense, filling whatever holds it. */
export function RawMarkdown({ children, className }: RawMarkdownProps) {
  return (
    <div className={cn('w-full min-w-0 text-base text-fg', className)}>
      <MarkdownBound text={children}>
        <Markdown remarkPlugins={REMARK_PLUGINS} components={COMPONENTS}>
          {children}
        </Markdown>
      </MarkdownBound>
    </div>
  );
}
