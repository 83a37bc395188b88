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
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', 'vite/**/*.test.ts'],
    setupFiles: ['src/test/setup.ts'],
    restoreMocks: true,
    testTimeout: TEST_CEILING_MS,
    hookTimeout: TEST_CEILING_MS,
  },
});
