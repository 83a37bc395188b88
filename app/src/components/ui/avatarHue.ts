/**
 * The avatar grounds, each with the type tone proven on it. The order is
 * part of the contract: the hue index is a modulo over it, so reordering
 * recolours every person. Append only.
 */
export const AVATAR_HUES = [
  'bg-accent-surface text-accent-text',
  'bg-accent-warm-surface text-accent-warm-text',
  'bg-accent-cool-surface text-accent-cool-text',
] as const;

/** FNV-1a over the UTF-16 code units, 32-bit, read as unsigned. */
export function hashId(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    // Integer multiply modulo 2^32: a floating-point product loses the low bits.
    hash = Math.imul(hash, 16777619);
  }
  return hash >>> 0;
}

export function hueIndex(text: string): number {
  return hashId(text) % AVATAR_HUES.length;
}

/** Two letters for a person: "?" when there is nothing to take them from. */
export function initialsOf(name: string | null | undefined): string {
  if (name === null || name === undefined) return '?';
  let text = name;
  // A profile without a name falls back to its e-mail address; the domain must not supply a letter.
  const at = text.indexOf('@', 1);
  if (at > 0) text = text.slice(0, at);
  const parts = text
    .split(/[\s._-]+/u)
    .map((p) => p.replace(/[^\p{L}\p{N}]/gu, ''))
    .filter((p) => p !== '');
  if (parts.length === 0) return '?';
  const chars = (p: string) => Array.from(p);
  const result =
    parts.length === 1 ? chars(parts[0]).slice(0, 2).join('') : chars(parts[0])[0] + chars(parts[parts.length - 1])[0];
  return result.toUpperCase();
}
