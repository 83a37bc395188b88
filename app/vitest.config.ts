import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { TEST_CEILING_MS } from './src/test/ceilings';
import { docsRevisionPlugin } from './vite/docsRevision.ts';

export default defineConfig({
  plugins: [react(), docsRevisionPlugin(fileURLToPath(new URL('./src/plim-docs', import.meta.url)))],
  resolve: {
    alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) },
  },
  test: {
    // Each file runs in a fresh context of its own, with its own page and
    // module graph, inside a worker that stays for the next file: a page
    // environment is loaded once per worker, not once per file, and workers
    // start once per slot rather than once per file.
    pool: 'vmForks',
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', 'vite/**/*.test.ts'],
    setupFiles: ['src/test/setup.ts'],
    restoreMocks: true,
    testTimeout: TEST_CEILING_MS,
    hookTimeout: TEST_CEILING_MS,
  },
});
