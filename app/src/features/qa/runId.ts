// Run ids: the native side keys its registry by them and refuses any other shape.
export const RUN_ID_RE = /^[A-Za-z0-9_-]{1,64}$/;

export function isValidRunId(id: string): boolean {
  return RUN_ID_RE.test(id);
}

function randomTail(): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return uuid.replace(/-/g, '').slice(0, 12);
  return Math.random().toString(36).slice(2, 14);
}

/** "qa-", the epoch milliseconds in base 36, "-", and a 12-character random tail. */
export function newRunId(now: number = Date.now()): string {
  return `qa-${now.toString(36)}-${randomTail()}`;
}
