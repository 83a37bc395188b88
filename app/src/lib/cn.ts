import { extendTailwindMerge } from 'tailwind-merge';

/** One part of a class list: a class text, a condition map, a nested list, or nothing. */
export type ClassPart =
  | string
  | number
  | null
  | undefined
  | false
  | ClassPart[]
  | { [className: string]: unknown };

// The style sheet adds names to Tailwind's scales (text sizes "md" and
// "display", the "pill" radius, the house easing and letter spacings). The
// merger must know them, or it would read `text-md` as a colour and let it
// sit beside `text-sm` instead of replacing it.
const merge = extendTailwindMerge({
  extend: {
    theme: {
      text: ['display'],
      radius: ['pill'],
      ease: ['settle'],
      tracking: ['label', 'hero'],
    },
  },
});

function flatten(part: ClassPart, out: string[]): void {
  if (part === null || part === undefined || part === false || part === '') return;
  if (typeof part === 'string') {
    out.push(part);
  } else if (typeof part === 'number') {
    if (part !== 0) out.push(String(part));
  } else if (Array.isArray(part)) {
    for (const p of part) flatten(p, out);
  } else {
    for (const [name, on] of Object.entries(part)) if (on && name) out.push(name);
  }
}

/**
 * Composes a class list. Later utilities win over earlier ones that set the
 * same property, so a caller's class passed last always overrides a
 * component's default.
 */
export function cn(...parts: ClassPart[]): string {
  const out: string[] = [];
  for (const p of parts) flatten(p, out);
  return merge(out.join(' '));
}
