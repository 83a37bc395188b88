// Set by the front end's build (vite/docsRevision.ts): the commit, or digest,
// of the handbook copy it compiled in.
declare const __PLIM_DOCS_REVISION__: string;
