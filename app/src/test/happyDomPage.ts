// The page of a test file that needs one: a happy-dom window made the global
// scope, set up and torn down as Vitest's own happy-dom environment does
// (Vitest 4.1), but with happy-dom loaded from its one-file build
// (happyDomBuild.ts), whose path vitest.config.ts passes in.
import { populateGlobal, type Environment } from 'vitest/runtime';

interface Options {
  happyDOM?: { url?: string; settings?: Record<string, unknown> } & Record<string, unknown>;
  happyDomBuild?: string;
}

export default {
  name: 'happy-dom',
  viteEnvironment: 'client',
  async setup(global, { happyDOM = {}, happyDomBuild }: Options) {
    if (!happyDomBuild) throw new Error('The happy-dom page needs the path of happy-dom’s one-file build (environmentOptions.happyDomBuild).');
    const { GlobalWindow } = (await import(/* @vite-ignore */ happyDomBuild)) as typeof import('happy-dom');
    const win = new GlobalWindow({
      ...happyDOM,
      console: console && global.console ? global.console : undefined,
      url: happyDOM.url || 'http://localhost:3000',
      settings: { ...happyDOM.settings, disableErrorCapturing: true },
    });
    const { keys, originals } = populateGlobal(global, win, {
      bindFunctions: true,
      additionalKeys: ['Request', 'Response', 'MessagePort', 'fetch', 'Headers', 'AbortController', 'AbortSignal', 'URL', 'URLSearchParams', 'FormData'],
    });
    return {
      async teardown(global) {
        await win.happyDOM.abort();
        win.close();
        keys.forEach((key) => delete global[key]);
        originals.forEach((value, key) => (global[key] = value));
      },
    };
  },
} satisfies Environment;
