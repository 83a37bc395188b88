import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { TEST_CEILING_MS } from './src/test/ceilings';
import { docsRevisionPlugin } from './vite/docsRevision.ts';
import { happyDomBuild } from './src/test/happyDomBuild.ts';
import { iconModules } from './src/test/iconModules.ts';

export default defineConfig(async () => ({
  plugins: [react(), docsRevisionPlugin(fileURLToPath(new URL('./src/plim-docs', import.meta.url))), iconModules()],
  resolve: {
    alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) },
  },
  test: {
    // A worker of its own for each file. The vm pools, which keep one worker
    // for many files, hand the next file to a worker whose start timed out,
    // and the run then ends in a crash rather than a report; src/test/run.mjs
    // can run again only what a clean start failure names.
    pool: 'forks',
    // A page of its own for each file that needs one: happy-dom, which
    // builds a page in half the time jsdom takes and draws into it faster,
    // loaded from its one-file build. A file that needs what only jsdom does
    // says so on its first line (`// @vitest-environment jsdom`), and one
    // that needs no page `// @vitest-environment node`.
    environment: './src/test/happyDomPage.ts',
    environmentOptions: { happyDomBuild: await happyDomBuild() },
    include: ['src/**/*.test.{ts,tsx}', 'vite/**/*.test.ts'],
    setupFiles: ['src/test/setup.ts'],
    restoreMocks: true,
    testTimeout: TEST_CEILING_MS,
    hookTimeout: TEST_CEILING_MS,
  },
}));
