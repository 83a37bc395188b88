export * from './types';
export {
  GRANT_REPO_SCOPE_COMMAND,
  INDEX_PLIM_REPO_COMMAND,
  NOT_IN_SHELL_ERROR,
  VALIDATE_PLIM_REPO_COMMAND,
  callPlimLib,
  indexPlimRepo,
  toPlimLibError,
  validatePlimRepo,
} from './invoke';
export { grantRepoScope } from './scope';
export { configuredRepoPath, loadLibrary } from './load';
export { BUNDLED_MANIFEST, BUNDLED_SHA, BUNDLED_SHORT_SHA, bundledEntries, bundledHead, bundledIndex } from './bundled';
export { freshness } from './freshness';
export {
  ANCHOR_PARAM,
  isMarkdownPath,
  isOpenableScheme,
  libraryHref,
  libraryRoute,
  normalizeRepoPath,
  pathFromSplat,
  resolveLibraryHref,
  schemeOf,
  unopenableSchemeReason,
} from './links';
export { buildNav, defaultDocPath, navLabel, ordinalOf } from './nav';
export { createSlugger, slugHeadings, slugify } from './slugs';
export { buildSearchIndex, groupHits, searchLibrary, snippetFor, tokenize, type HitGroup } from './search';
export { LIBRARY_QUERY_KEY } from './queryKey';
