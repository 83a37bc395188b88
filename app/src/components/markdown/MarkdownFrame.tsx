// The dialect and typographic register every markdown surface shares:
// GitHub-flavoured markdown, images as chips that are never fetched, task
// boxes that cannot be ticked, and links drawn by the caller's rules.
import type { ComponentProps, ReactNode } from 'react';
import ReactMarkdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { ArrowUpRight, ImageOff } from 'lucide-react';
import { cn } from '@/lib/cn';
import { remarkHtmlAsText } from './htmlAsText';
import { MarkdownBound } from './MarkdownBound';
import { openExternal } from './openExternal';

export interface MarkdownFrameProps {
  children: string;
  /** Draws one link from its raw destination and its content. */
  renderLink: (href: string, content: ReactNode) => ReactNode;
  /** "text" shows raw HTML as its characters; "drop" leaves it out. */
  rawHtml: 'text' | 'drop';
  className?: string;
}

const PROSE = cn(
  'markdown max-w-[100ch] text-fg leading-relaxed',
  '[&_p]:my-3 [&_p]:max-w-[72ch] [&_li]:max-w-[72ch] [&_blockquote]:max-w-[72ch]',
  '[&_h1]:mb-4 [&_h1]:mt-2 [&_h1]:text-3xl [&_h1]:font-semibold [&_h1]:max-w-[72ch]',
  '[&_h2]:mb-3 [&_h2]:mt-10 [&_h2]:border-b [&_h2]:border-line [&_h2]:pb-1.5 [&_h2]:font-mono [&_h2]:text-sm [&_h2]:font-semibold [&_h2]:uppercase [&_h2]:tracking-wider [&_h2]:text-fg-muted',
  '[&_h3]:mb-2 [&_h3]:mt-7 [&_h3]:text-lg [&_h3]:font-semibold [&_h4]:mt-5 [&_h4]:font-semibold',
  '[&_ul]:my-3 [&_ul]:list-disc [&_ul]:ps-6 [&_ol]:my-3 [&_ol]:list-decimal [&_ol]:ps-6 [&_li]:my-1',
  '[&_li.task-list-item]:list-none [&_ul.contains-task-list]:ps-2',
  '[&_blockquote]:my-4 [&_blockquote]:border-s-2 [&_blockquote]:border-line-strong [&_blockquote]:ps-4 [&_blockquote]:text-fg-muted',
  '[&_code]:font-mono [&_code]:text-[0.9em] [&_code]:[font-variant-ligatures:none] [&_:not(pre)>code]:rounded [&_:not(pre)>code]:bg-bg-sunken [&_:not(pre)>code]:px-1',
  '[&_pre]:my-4 [&_pre]:overflow-x-auto [&_pre]:rounded-md [&_pre]:border [&_pre]:border-line [&_pre]:bg-bg-sunken [&_pre]:p-3 [&_pre]:text-sm',
  '[&_table]:my-4 [&_table]:block [&_table]:max-w-full [&_table]:overflow-x-auto [&_table]:border-collapse [&_table]:text-sm',
  '[&_th]:border [&_th]:border-line [&_th]:px-3 [&_th]:py-1.5 [&_th]:text-start [&_th]:font-semibold [&_td]:border [&_td]:border-line [&_td]:px-3 [&_td]:py-1.5 [&_td]:align-top',
  '[&_hr]:my-8 [&_hr]:border-line [&_a]:text-accent-text [&_a]:underline [&_a]:underline-offset-2',
  '[&_.footnotes]:mt-10 [&_.footnotes]:text-sm [&_.footnotes]:text-fg-muted',
);

function ImageChip({ alt, src }: { alt?: string | undefined; src?: unknown }) {
  const label = alt || (typeof src === 'string' && src) || 'image';
  return (
    <span className="inline-flex items-center gap-1 rounded border border-line bg-bg-sunken px-1.5 py-0.5 align-middle text-xs text-fg-muted">
      <ImageOff size={12} aria-hidden="true" />
      {label}
    </span>
  );
}

function TaskBox({ checked, type }: ComponentProps<'input'>) {
  if (type !== 'checkbox') return null;
  return (
    <input
      type="checkbox"
      className="me-2 align-middle"
      checked={Boolean(checked)}
      disabled
      readOnly
      aria-label={checked ? 'done' : 'not done'}
    />
  );
}

// Destinations are judged by the caller's link rules, never rewritten here.
const keepUrl = (url: string) => url;

export function MarkdownFrame({ children, renderLink, rawHtml, className }: MarkdownFrameProps) {
  const components: Components = {
    a: ({ href, children: content }) => <>{renderLink(href ?? '', content)}</>,
    img: ({ alt, src }) => <ImageChip alt={alt} src={src} />,
    input: TaskBox,
  };
  return (
    <MarkdownBound text={children} {...(className !== undefined ? { className } : {})}>
      <div className={cn(PROSE, className)}>
        <ReactMarkdown
          remarkPlugins={rawHtml === 'text' ? [remarkGfm, remarkHtmlAsText] : [remarkGfm]}
          skipHtml={rawHtml === 'drop'}
          urlTransform={keepUrl}
          components={components}
        >
          {children}
        </ReactMarkdown>
      </div>
    </MarkdownBound>
  );
}

/** A link that cannot be followed: inert text with the reason as tooltip. */
export function DeadLink({ reason, children }: { reason: string; children: ReactNode }) {
  return (
    <span title={reason} className="cursor-help text-fg-muted underline decoration-dotted underline-offset-2">
      {children}
      <span aria-hidden="true" className="ms-0.5 text-warn">
        ⚠
      </span>
    </span>
  );
}

/** An outward link: leaves through the shell's opener, marked with an arrow. */
export function ExternalLink({ href, children }: { href: string; children: ReactNode }) {
  return (
    <a
      href={href}
      rel="noopener noreferrer"
      onClick={(event) => {
        event.preventDefault();
        openExternal(href);
      }}
    >
      {children}
      <ArrowUpRight size={12} aria-hidden="true" className="ms-0.5 inline align-baseline" />
    </a>
  );
}
