// A repository document on screen: links follow the Library's rules, so a
// document link stays in the reader, an in-page link scrolls, an outward
// link leaves through the shell, and a file of the clone can be revealed.
import type { ReactNode } from 'react';
import { libraryHref, resolveLibraryHref } from '@/lib/library';
import { revealLabel } from '@/lib/platform';
import { DeadLink, ExternalLink, MarkdownFrame } from './MarkdownFrame';
import { revealInFiles } from './openExternal';

export interface MarkdownProps {
  /** The document text, front matter already removed. */
  children: string;
  /** Repo-relative path of the document; relative links resolve from it. */
  fromPath: string;
  /** The clone's canonical root, for revealing files; empty when there is none. */
  repoRoot: string;
  /** Called with a slug when an in-page link is clicked. */
  onAnchor: (slug: string) => void;
  className?: string;
}

export const NO_CLONE_TO_REVEAL =
  'This page is not read from a clone on this machine, so there is no file to show.';

export function Markdown({ children, fromPath, repoRoot, onAnchor, className }: MarkdownProps) {
  const renderLink = (href: string, content: ReactNode): ReactNode => {
    const link = resolveLibraryHref(href, fromPath);
    switch (link.kind) {
      case 'doc':
        return <a href={libraryHref(link.path, link.hash)}>{content}</a>;
      case 'anchor':
        return (
          <a
            href={libraryHref(fromPath, link.hash)}
            onClick={(event) => {
              event.preventDefault();
              onAnchor(link.hash);
            }}
          >
            {content}
          </a>
        );
      case 'external':
        return <ExternalLink href={link.href}>{content}</ExternalLink>;
      case 'file': {
        // Without a clone there is no root to join, and "/" + path would name
        // a file elsewhere on the machine.
        if (repoRoot === '') return <DeadLink reason={NO_CLONE_TO_REVEAL}>{content}</DeadLink>;
        const reveal = revealLabel();
        return (
          <button
            type="button"
            title={`${reveal} — ${link.path}`}
            className="text-accent-text underline decoration-dashed underline-offset-2"
            onClick={() => revealInFiles(`${repoRoot}/${link.path}`)}
          >
            {content}
          </button>
        );
      }
      case 'unresolvable':
        return <DeadLink reason={link.reason}>{content}</DeadLink>;
    }
  };
  return (
    <MarkdownFrame rawHtml="text" renderLink={renderLink} {...(className !== undefined ? { className } : {})}>
      {children}
    </MarkdownFrame>
  );
}
