// For the unit tests only: a named icon import from lucide-react loads that
// icon's own module, the one the browser build takes, rather than the
// package's entry under Node, a single CommonJS file of every icon (1.4 MB)
// that each test file's worker would otherwise compile and run for the few
// icons it draws.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { parseAst, type Plugin } from 'vite';

const PACKAGE = 'lucide-react';

/** Each name the package exports an icon by (aliases too), to its module's file name. */
export function iconFiles(): Map<string, string> {
  const entry = createRequire(import.meta.url).resolve(PACKAGE);
  // The package's module entry re-exports every icon from its own file.
  const modules = readFileSync(new URL('../esm/lucide-react.mjs', `file://${entry}`), 'utf8');
  const files = new Map<string, string>();
  for (const [, names, file] of modules.matchAll(/^export \{([^}]*)\} from '\.\/icons\/([\w-]+)\.mjs';$/gm)) {
    for (const [, name] of names.matchAll(/default as (\w+)/g)) files.set(name, file);
  }
  return files;
}

interface Edit {
  start: number;
  end: number;
  text: string;
}

/**
 * The module's import statements of named icons from the package, each as
 * default imports of the icons' own modules on as many lines as it took.
 * A statement with anything else in it (a name that is no icon, a namespace)
 * is left as it is.
 */
export function iconImportEdits(code: string, files: ReadonlyMap<string, string>): Edit[] {
  const edits: Edit[] = [];
  for (const node of parseAst(code).body) {
    if (node.type !== 'ImportDeclaration' || node.source.value !== PACKAGE || node.specifiers.length === 0) continue;
    const imports: string[] = [];
    for (const specifier of node.specifiers) {
      const name = specifier.type === 'ImportSpecifier' && specifier.imported.type === 'Identifier' ? specifier.imported.name : undefined;
      const file = name === undefined ? undefined : files.get(name);
      if (file === undefined) break;
      imports.push(`import ${specifier.local.name} from '${PACKAGE}/icons/${file}';`);
    }
    if (imports.length < node.specifiers.length) continue;
    const [start, end] = [(node as unknown as { start: number }).start, (node as unknown as { end: number }).end];
    // Lines below keep their numbers, so stack traces still point at them.
    const lineBreaks = code.slice(start, end).split('\n').length - 1;
    edits.push({ start, end, text: imports.join(' ') + '\n'.repeat(lineBreaks) });
  }
  return edits;
}

export function iconModules(): Plugin {
  const files = iconFiles();
  return {
    name: 'plim-test-icon-modules',
    // After TypeScript and JSX are compiled away, so what is left is plain imports.
    enforce: 'post',
    transform(code, id) {
      if (id.includes('/node_modules/') || !code.includes(PACKAGE)) return null;
      const edits = iconImportEdits(code, files);
      if (edits.length === 0) return null;
      let out = code;
      for (const { start, end, text } of edits.reverse()) out = out.slice(0, start) + text + out.slice(end);
      return { code: out, map: null };
    },
  };
}
