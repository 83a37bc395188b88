// Timestamps as the derivations read them: stored text, milliseconds or a date.

export type Instant = string | number | Date;

/** Milliseconds since the epoch, or null for a value that is absent or does not parse. */
export function toMs(instant: Instant | null | undefined): number | null {
  if (instant == null) return null;
  const ms = instant instanceof Date ? instant.getTime() : typeof instant === 'number' ? instant : Date.parse(instant);
  return Number.isFinite(ms) ? ms : null;
}

/** The stored text of the earliest or latest value that parses, as stored. */
export function extremeInstant(values: readonly (string | null | undefined)[], pick: 'earliest' | 'latest'): string | null {
  let best: { text: string; ms: number } | null = null;
  for (const text of values) {
    const ms = toMs(text);
    if (text == null || ms === null) continue;
    if (best === null || (pick === 'earliest' ? ms < best.ms : ms > best.ms)) best = { text, ms };
  }
  return best?.text ?? null;
}
