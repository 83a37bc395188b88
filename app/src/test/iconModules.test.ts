// @vitest-environment node
// The unit tests' resolution of icon imports to the icons' own modules.
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, expect, it } from 'vitest';
import { iconFiles, iconImportEdits } from './iconModules';

const FILES = new Map([
  ['X', 'x'],
  ['Building2', 'building-complex'],
  ['Settings', 'settings'],
]);

function rewrite(code: string): string {
  let out = code;
  for (const { start, end, text } of iconImportEdits(code, FILES).reverse()) out = out.slice(0, start) + text + out.slice(end);
  return out;
}

describe('icon imports', () => {
  it.each([
    {
      name: 'named icons, renamed or not, become imports of their own modules',
      code: 'import { X, Settings as SettingsIcon } from "lucide-react";\nX;',
      out: "import X from 'lucide-react/icons/x'; import SettingsIcon from 'lucide-react/icons/settings';\nX;",
    },
    {
      name: 'an alias takes the module of the icon it names',
      code: 'import { Building2 } from "lucide-react";',
      out: "import Building2 from 'lucide-react/icons/building-complex';",
    },
    {
      name: 'a statement over several lines keeps its line count',
      code: 'import {\n  X,\n  Building2,\n} from "lucide-react";\nafter();',
      out: "import X from 'lucide-react/icons/x'; import Building2 from 'lucide-react/icons/building-complex';\n\n\n\nafter();",
    },
    {
      name: 'a statement with a name that is no icon is left whole',
      code: 'import { X, LucideProvider } from "lucide-react";',
      out: 'import { X, LucideProvider } from "lucide-react";',
    },
    {
      name: 'a namespace import is left as it is',
      code: 'import * as icons from "lucide-react";',
      out: 'import * as icons from "lucide-react";',
    },
    {
      name: 'another package is not touched',
      code: 'import { X } from "other-icons";',
      out: 'import { X } from "other-icons";',
    },
  ])('$name', ({ code, out }) => {
    expect(rewrite(code)).toBe(out);
  });

  it("reads every icon, its aliases too, from the package's own table, each to a module that is there", () => {
    const files = iconFiles();
    expect(files.get('Building2')).toBe('building-complex');
    expect(files.get('CircleAlert')).toBe('circle-exclamation-point');
    expect(files.get('AlertCircle')).toBe('circle-exclamation-point');
    const icons = createRequire(import.meta.url).resolve('lucide-react').replace(/cjs\/lucide-react\.js$/, 'esm/icons/');
    const missing = [...new Set(files.values())].filter((file) => !existsSync(`${icons}${file}.mjs`));
    expect(missing).toEqual([]);
  });
});
