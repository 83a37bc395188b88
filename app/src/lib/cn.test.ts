// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { cn } from './cn';

describe('cn', () => {
  it.each([
    ['caller class wins over a conflicting base class', ['px-3 text-fg', false, 'text-danger-text'], 'px-3 text-danger-text'],
    ['condition maps and nested lists flatten, false parts drop', ['a', { b: true, c: false }, ['d', [null, undefined, 'e']], ''], 'a b d e'],
    ['house text sizes replace each other, not colours', ['text-sm text-fg', 'text-md'], 'text-fg text-md'],
    ['display size is a size', ['text-base', 'text-display'], 'text-display'],
    ['pill radius replaces another radius', ['rounded-md', 'rounded-pill'], 'rounded-pill'],
    ['house easing replaces another', ['ease-out', 'ease-settle'], 'ease-settle'],
    ['label tracking replaces normal tracking', ['tracking-normal', 'tracking-label'], 'tracking-label'],
    ['logical padding after inline padding', ['px-3', 'pe-8'], 'px-3 pe-8'],
  ] as const)('%s', (_name, parts, expected) => {
    expect(cn(...(parts as unknown as Parameters<typeof cn>))).toBe(expected);
  });
});
