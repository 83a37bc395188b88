// The text of whatever a command bridge caught, for its "did not say why" sentence.
export function thrownText(thrown: unknown): string {
  if (thrown instanceof Error) return thrown.message;
  if (typeof thrown === 'string') return thrown;
  try {
    return JSON.stringify(thrown) ?? String(thrown);
  } catch {
    return String(thrown);
  }
}

/** A family error record as the command sent it: its code kept, its message or else the code. */
export function commandRecord(thrown: unknown): { code: string; message: string } | null {
  if (thrown == null || typeof thrown !== 'object') return null;
  const { code, message } = thrown as { code?: unknown; message?: unknown };
  if (typeof code !== 'string') return null;
  return { code, message: typeof message === 'string' ? message : code };
}
