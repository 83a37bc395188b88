// A file that runs without a page (`// @vitest-environment node`) needs
// none of the page's set-up, and loading the testing library and React's
// DOM renderer would cost each of those files as much as its own tests.
if (typeof document !== 'undefined') await import('./pageSetup');

export {};
