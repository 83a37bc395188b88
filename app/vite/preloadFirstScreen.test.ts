// @vitest-environment node
import type { Rollup } from 'vite';
import { describe, expect, it } from 'vitest';
import { firstScreenPreloadTags } from './preloadFirstScreen';

const chunk = (fileName: string, facade: string | null, imports: string[] = [], isEntry = false) =>
  ({ type: 'chunk', fileName, facadeModuleId: facade, imports, isEntry }) as unknown as Rollup.OutputChunk;
const bundleOf = (...chunks: Rollup.OutputChunk[]) => Object.fromEntries(chunks.map((c) => [c.fileName, c])) as Rollup.OutputBundle;

describe('firstScreenPreloadTags', () => {
  const bundle = bundleOf(
    chunk('assets/index-A.js', '/app/src/main.tsx', ['assets/react-B.js'], true),
    chunk('assets/react-B.js', null),
    chunk('assets/client-C.js', '/app/src/lib/demo/client.ts', ['assets/state-D.js', 'assets/react-B.js']),
    chunk('assets/state-D.js', null, ['assets/client-C.js']),
    chunk('assets/Board-E.js', '/app/src/features/pipeline/PipelineBoard.tsx', ['assets/state-D.js']),
    chunk('assets/Other-F.js', '/app/src/features/other/Other.tsx'),
  );

  it('links each module and what it imports once, leaving out what the entry already loads and every other chunk', () => {
    const hrefs = firstScreenPreloadTags(bundle, '/', ['src/lib/demo/client.ts', 'src/features/pipeline/PipelineBoard.tsx']).map(
      (tag) => [tag.attrs?.rel, tag.attrs?.href],
    );
    expect(hrefs).toEqual([
      ['modulepreload', '/assets/client-C.js'],
      ['modulepreload', '/assets/state-D.js'],
      ['modulepreload', '/assets/Board-E.js'],
    ]);
  });

  it('fails the build when a module is no longer a chunk of its own', () => {
    expect(() => firstScreenPreloadTags(bundle, '/', ['src/lib/supabase/live-client.ts'])).toThrowError(
      'preload-first-screen: no chunk for src/lib/supabase/live-client.ts',
    );
  });
});
