import type { HtmlTagDescriptor, Plugin, Rollup } from 'vite';

/**
 * The faces the first screen draws with: the Latin files of the body and the
 * mono face. Left to the style sheet, a face is requested only when the first
 * style pass meets text that needs it, and that pass first resolves every
 * element against the system fallbacks; announced in the page's head, the
 * files arrive while the scripts load, and the first frame is drawn in them.
 */
export const FIRST_SCREEN_FACES = ['inter-latin-wght-normal', 'jetbrains-mono-latin-wght-normal'] as const;

/** The preload links for `faces`, from the built bundle; a face missing from it fails the build. */
export function facePreloadTags(
  bundle: Rollup.OutputBundle,
  base: string,
  faces: readonly string[] = FIRST_SCREEN_FACES,
): HtmlTagDescriptor[] {
  const files = Object.values(bundle)
    .filter((item): item is Rollup.OutputAsset => item.type === 'asset' && item.fileName.endsWith('.woff2'))
    .map((asset) => asset.fileName);
  return faces.map((face) => {
    const file = files.find((name) => name.replace(/^.*\//, '').startsWith(`${face}-`));
    if (!file) throw new Error(`preload-faces: no ${face} font file in the bundle; the first screen's faces have moved`);
    return {
      tag: 'link',
      // Fonts are always fetched in CORS mode; the preload must say so to be used.
      attrs: { rel: 'preload', href: `${base}${file}`, as: 'font', type: 'font/woff2', crossorigin: '' },
      injectTo: 'head',
    };
  });
}

/** Adds the first screen's faces to the built index.html as preloads. */
export function preloadFaces(): Plugin {
  let base = '/';
  return {
    name: 'preload-faces',
    apply: 'build',
    configResolved(config) {
      base = config.base;
    },
    transformIndexHtml: {
      order: 'post',
      handler: (_html, ctx) => (ctx.bundle ? facePreloadTags(ctx.bundle, base) : []),
    },
  };
}
