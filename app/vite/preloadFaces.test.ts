// @vitest-environment node
import type { Rollup } from 'vite';
import { describe, expect, it } from 'vitest';
import { facePreloadTags } from './preloadFaces';

const asset = (fileName: string) => ({ type: 'asset', fileName }) as Rollup.OutputAsset;
const bundleOf = (...files: string[]) => Object.fromEntries(files.map((f) => [f, asset(f)])) as Rollup.OutputBundle;

describe('facePreloadTags', () => {
  it('links the Latin file of each first-screen face, not its extended or other-script siblings', () => {
    const bundle = bundleOf(
      'assets/inter-latin-ext-wght-normal-D1UEuuI2.woff2',
      'assets/inter-latin-wght-normal-B-_oQOMI.woff2',
      'assets/inter-greek-wght-normal-Cya7PFu9.woff2',
      'assets/jetbrains-mono-latin-wght-normal-B9CIFXIH.woff2',
      'assets/index-C6I98oeL.css',
    );
    expect(facePreloadTags(bundle, '/')).toEqual([
      {
        tag: 'link',
        attrs: { rel: 'preload', href: '/assets/inter-latin-wght-normal-B-_oQOMI.woff2', as: 'font', type: 'font/woff2', crossorigin: '' },
        injectTo: 'head',
      },
      {
        tag: 'link',
        attrs: { rel: 'preload', href: '/assets/jetbrains-mono-latin-wght-normal-B9CIFXIH.woff2', as: 'font', type: 'font/woff2', crossorigin: '' },
        injectTo: 'head',
      },
    ]);
  });

  it('fails the build when a face is no longer a file of its own', () => {
    // A file small enough to be inlined into the style sheet leaves no file to preload.
    expect(() => facePreloadTags(bundleOf('assets/inter-latin-wght-normal-B-_oQOMI.woff2'), '/')).toThrowError(
      'preload-faces: no jetbrains-mono-latin-wght-normal font file in the bundle',
    );
  });
});
