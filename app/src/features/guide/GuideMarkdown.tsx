import type { ReactNode } from 'react';
import { DeadLink, ExternalLink, MarkdownFrame } from '@/components/markdown';
import { appHref, guideHref, resolveGuideHref } from './model';

export interface GuideMarkdownProps {
  children: string;
  className?: string;
}

/** The quickstart's bodies: the Library's dialect, with links to app addresses. */
export function GuideMarkdown({ children, className }: GuideMarkdownProps) {
  const renderLink = (href: string, content: ReactNode): ReactNode => {
    const link = resolveGuideHref(href);
    switch (link.kind) {
      case 'section':
        return <a href={guideHref(link.id)}>{content}</a>;
      case 'route':
        return <a href={appHref(link.path)}>{content}</a>;
      case 'external':
        return <ExternalLink href={link.href}>{content}</ExternalLink>;
      case 'dead':
        return <DeadLink reason={link.reason}>{content}</DeadLink>;
    }
  };
  return (
    <MarkdownFrame rawHtml="drop" renderLink={renderLink} {...(className !== undefined ? { className } : {})}>
      {children}
    </MarkdownFrame>
  );
}
