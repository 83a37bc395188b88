// @vitest-environment node
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { seriesColour, seriesMark, seriesMarkClass, seriesTextClass } from './palette';

describe('series colours', () => {
  it.each<[string, number, string]>([
    ['series 0 is the signature yellow', 0, 'yellow'],
    ['series 1 is the terracotta', 1, 'terracotta'],
    ['series 2 is the slate', 2, 'slate'],
    ['a fourth series repeats slate, never yellow', 3, 'slate'],
    ['a tenth series is still slate', 9, 'slate'],
    ['a negative index takes the first colour', -1, 'yellow'],
    ['a fraction is read by its whole part', 1.7, 'terracotta'],
    ['an unreadable index takes the first colour', Number.NaN, 'yellow'],
  ])('%s', (_name, index, colour) => {
    expect(seriesColour(index).name).toBe(colour);
  });

  it('hands out one tone family per series, never a gate colour', () => {
    expect([0, 1, 2, 3].map(seriesMarkClass)).toEqual(['fill-series-yellow', 'fill-series-terracotta', 'fill-series-slate', 'fill-series-slate']);
    expect([0, 1, 2].map(seriesTextClass)).toEqual(['text-series-yellow-text', 'text-series-terracotta-text', 'text-series-slate-text']);
    expect(seriesMark(5)).toBe('var(--series-slate)');
    for (const i of [0, 1, 2]) expect(seriesMark(i)).not.toMatch(/ok|danger|warn/);
  });
});

// ---- Contrast of the series tokens in both sets ----------------------------

const TOKENS = readFileSync(join(__dirname, '../../styles/tokens.css'), 'utf8');

function block(selector: string): Record<string, string> {
  const start = TOKENS.indexOf(`${selector} {`);
  if (start < 0) throw new Error(`no ${selector} block`);
  const body = TOKENS.slice(TOKENS.indexOf('{', start) + 1, TOKENS.indexOf('\n}', start));
  const out: Record<string, string> = {};
  for (const match of body.replace(/\/\*[\s\S]*?\*\//g, '').matchAll(/(--[\w-]+):\s*([^;]+);/g)) out[match[1]!] = match[2]!.trim();
  return out;
}

const LIGHT = block(':root');
const DARK = { ...LIGHT, ...block(":root[data-theme='dark']") };

function resolve(set: Record<string, string>, name: string, depth = 0): string {
  const value = set[name];
  if (value === undefined || depth > 10) throw new Error(`${name} is not set`);
  const ref = /^var\((--[\w-]+)\)$/.exec(value);
  return ref ? resolve(set, ref[1]!, depth + 1) : value;
}

function luminance(hex: string): number {
  let h = hex.replace('#', '');
  if (!/^([0-9a-f]{3}|[0-9a-f]{6})$/i.test(h)) throw new Error(`${hex} is not a plain colour`);
  if (h.length === 3) h = [...h].map((c) => c + c).join('');
  const [r, g, b] = [0, 2, 4].map((i) => {
    const c = parseInt(h.slice(i, i + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
}

function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi! + 0.05) / (lo! + 0.05);
}

/** Every surface a chart can sit on or light up under a pointer. */
const GROUNDS = ['--bg', '--bg-sunken', '--bg-raised', '--bg-panel', '--card', '--bg-hover'];

describe.each([
  ['light', LIGHT],
  ['dark', DARK],
])('the %s set', (_theme, set) => {
  it.each(['yellow', 'terracotta', 'slate'])('keeps %s marks at 3:1 and its labels at 4.5:1 on every ground', (name) => {
    const mark = resolve(set, `--series-${name}`);
    const text = resolve(set, `--series-${name}-text`);
    for (const ground of GROUNDS) {
      const bg = resolve(set, ground);
      expect(contrast(mark, bg), `${name} mark on ${ground}`).toBeGreaterThanOrEqual(3);
      expect(contrast(text, bg), `${name} text on ${ground}`).toBeGreaterThanOrEqual(4.5);
    }
  });
});
