// What the page's streamed-run families share: the run-id rule the native
// registries key by, the maker of fresh ids, and the text of a rejection
// that did not come as the family's own record.

/** 1 to 64 ASCII letters, digits, "-" and "_"; the native side refuses any other shape. */
export const RUN_ID_RE = /^[A-Za-z0-9_-]{1,64}$/;

export function isValidRunId(id: string): boolean {
  return RUN_ID_RE.test(id);
}

function randomTail(): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return uuid.replace(/-/g, '').slice(0, 12);
  return Math.random().toString(36).slice(2, 14);
}

/** "{prefix}-", the epoch milliseconds in base 36, "-", and a 12-character random tail. */
export function makeRunId(prefix: string, now: number = Date.now()): string {
  return `${prefix}-${now.toString(36)}-${randomTail()}`;
}

/** An error's message, the string itself, or the value written as JSON. */
export function describeRejection(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (typeof value === 'string') return value;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}
