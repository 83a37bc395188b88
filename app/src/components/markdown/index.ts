export { Markdown, NO_CLONE_TO_REVEAL, type MarkdownProps } from './Markdown';
export { DeadLink, ExternalLink, MarkdownFrame, type MarkdownFrameProps } from './MarkdownFrame';
export { openExternal, revealInFiles } from './openExternal';
export { MarkdownBound, type MarkdownBoundProps } from './MarkdownBound';
