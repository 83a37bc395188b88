/** The one query-cache entry of the loaded Library, shared with the command palette. */
export const LIBRARY_QUERY_KEY = ['plim-library'] as const;
