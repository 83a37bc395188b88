import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';
import { preloadFaces } from './vite/preloadFaces.ts';
import { preloadFirstScreen } from './vite/preloadFirstScreen.ts';
import { docsRevisionPlugin } from './vite/docsRevision.ts';

// Build-time settings are read only under the BUILD_ prefix; nothing else
// from the environment reaches the bundle.
export default defineConfig({
  plugins: [
    react(),
    tailwindcss(),
    preloadFaces(),
    preloadFirstScreen(),
    docsRevisionPlugin(fileURLToPath(new URL('./src/plim-docs', import.meta.url))),
  ],
  envPrefix: 'BUILD_',
  resolve: {
    alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Maps stay in dist/ for reading stack traces, unreferenced by the
    // scripts; the executable's embedded assets leave them out.
    sourcemap: 'hidden',
    target: 'es2022',
    rolldownOptions: {
      // The style plug-in rewrites the style sheet without a map of its own,
      // so the style sheet's map (which nobody reads) is off. Its warning on
      // every build reads like a failure; every other warning still shows.
      onLog(level, log, handler) {
        if (log.code === 'SOURCEMAP_BROKEN' && log.plugin?.startsWith('@tailwindcss/vite')) return;
        handler(level, log);
      },
    },
  },
});
