// happy-dom is some 470 modules, and Node spends more time finding, reading
// and linking them than running them: loading the same code from one file
// takes well under half as long. Each test file with a page loads happy-dom
// afresh in a worker of its own, so the unit tests load it from one file
// built from the installed package's modules, without changing a line of
// them (names of classes and functions kept).
import { existsSync, renameSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);

/**
 * The path of the one-file build of the installed happy-dom, built first if
 * it is not there yet. It sits beside the package's own modules, so that what
 * it imports from other packages resolves as it does for them.
 */
export async function happyDomBuild(): Promise<string> {
  const entry = require.resolve('happy-dom');
  const { version } = require('happy-dom/package.json') as { version: string };
  const file = path.join(path.dirname(entry), `index.one-file-${version}.mjs`);
  if (existsSync(file)) return file;
  const { build } = await import('rolldown');
  // Written under a name of its own, then renamed: a run started beside this
  // one never loads a half-written file.
  const partial = `${file}.${process.pid}.partial.mjs`;
  await build({
    input: entry,
    platform: 'node',
    external: /^[^./]/,
    logLevel: 'warn',
    output: { file: partial, format: 'esm', keepNames: true },
  });
  renameSync(partial, file);
  return file;
}
