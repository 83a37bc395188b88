import type { AddOnPrice } from '@/lib/data';

export type ReferenceTab = 'pricing' | 'techStack';

export const REFERENCE_SECTIONS: Record<ReferenceTab, readonly string[]> = {
  pricing: ['reference-tiers', 'reference-add-ons', 'reference-terms'],
  techStack: ['reference-tech-stack'],
};

export function linesToList(text: string): string[] {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

export function listToLines(list: readonly string[]): string {
  return list.join('\n');
}

/** "Label — value" per line; a line without an em dash, or with an empty side, is dropped. */
export function linesToPrices(text: string): AddOnPrice[] {
  const out: AddOnPrice[] = [];
  for (const line of linesToList(text)) {
    const match = /^(.*?)\s*—\s*(.*)$/.exec(line);
    if (!match) continue;
    const label = match[1]!.trim();
    const value = match[2]!.trim();
    if (label !== '' && value !== '') out.push({ label, value });
  }
  return out;
}

export function pricesToLines(prices: readonly AddOnPrice[]): string {
  return prices.map((p) => `${p.label} — ${p.value}`).join('\n');
}

export function refusalText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message.trim() !== '' ? error.message : fallback;
}
