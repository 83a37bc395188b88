// Loaded with `node --import` ahead of src/test/run.mjs: the runner's import
// of Vitest's node API resolves to the stand-in beside this file.
import { register } from 'node:module';

const standIn = new URL('./vitest-node.mjs', import.meta.url).href;
const hooks = `export async function resolve(specifier, context, next) {
  return specifier === 'vitest/node' ? { url: ${JSON.stringify(standIn)}, shortCircuit: true } : next(specifier, context);
}`;
register(`data:text/javascript,${encodeURIComponent(hooks)}`);
