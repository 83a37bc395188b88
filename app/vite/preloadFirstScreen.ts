import type { HtmlTagDescriptor, Plugin, Rollup } from 'vite';

/**
 * The modules boot imports on its own before the first render, by the mode
 * the build runs in: the backend's client, and the board, where a cold start
 * lands. Left to the entry, each is requested only once the entry has run;
 * announced in the page's head, they arrive while the entry loads.
 */
export const FIRST_SCREEN_MODULES = {
  demo: ['src/lib/demo/client.ts', 'src/features/pipeline/PipelineBoard.tsx'],
  live: ['src/lib/supabase/live-client.ts', 'src/features/pipeline/PipelineBoard.tsx'],
} as const;

/**
 * The modulepreload links for the chunks of `modules` and the chunks they
 * import, leaving out what the entry already imports (the build links
 * those itself); a module missing from the bundle fails the build.
 */
export function firstScreenPreloadTags(bundle: Rollup.OutputBundle, base: string, modules: readonly string[]): HtmlTagDescriptor[] {
  const chunks = Object.values(bundle).filter((item): item is Rollup.OutputChunk => item.type === 'chunk');
  const byFile = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
  const staticClosure = (roots: readonly Rollup.OutputChunk[]) => {
    const seen = new Set<string>();
    const walk = (chunk: Rollup.OutputChunk) => {
      if (seen.has(chunk.fileName)) return;
      seen.add(chunk.fileName);
      for (const file of chunk.imports) {
        const next = byFile.get(file);
        if (next) walk(next);
      }
    };
    roots.forEach(walk);
    return seen;
  };
  const loaded = staticClosure(chunks.filter((chunk) => chunk.isEntry));
  const roots = modules.map((module) => {
    const chunk = chunks.find((c) => c.facadeModuleId?.replaceAll('\\', '/').endsWith(`/${module}`));
    if (!chunk) throw new Error(`preload-first-screen: no chunk for ${module} in the bundle; the first screen's modules have moved`);
    return chunk;
  });
  return [...staticClosure(roots)]
    .filter((file) => !loaded.has(file))
    .map((file) => ({ tag: 'link', attrs: { rel: 'modulepreload', crossorigin: '', href: `${base}${file}` }, injectTo: 'head' }));
}

/** Adds the first screen's own chunks to the built index.html as module preloads. */
export function preloadFirstScreen(): Plugin {
  let base = '/';
  let modules: readonly string[] = [];
  return {
    name: 'preload-first-screen',
    apply: 'build',
    configResolved(config) {
      base = config.base;
      // The demo runs where either backend setting is blank, as the boot
      // guard decides; a build the guard refuses loads the hosted client's
      // chunk for nothing (it renders its refusal alone).
      const set = (name: string) => String(config.env[name] ?? '').trim() !== '';
      modules = FIRST_SCREEN_MODULES[set('BUILD_SUPABASE_URL') && set('BUILD_SUPABASE_ANON_KEY') ? 'live' : 'demo'];
    },
    transformIndexHtml: {
      order: 'post',
      handler: (_html, ctx) => (ctx.bundle && ctx.filename.endsWith('index.html') ? firstScreenPreloadTags(ctx.bundle, base, modules) : []),
    },
  };
}
