export { Markdown } from '@/components/markdown';
export { DocView, TOC_MIN_ITEMS, readingMinutes, type DocViewProps } from './DocView';
export { LibraryRail } from './LibraryRail';
export { LibraryRoute, ReaderLayout, revealRoot } from './LibraryRoute';
export { Overview } from './Overview';
export { DocNotFound, LibraryNeedsDesktop, RepoInvalid, RepoNotConfigured } from './states';
export { useLibrary, LIBRARY_STALE_MS } from './useLibrary';
export { useRailCursor } from './railKeys';
export { RailSearch } from './RailSearch';
