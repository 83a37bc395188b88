import { isGateCode, type GateCode } from './codes';

export interface ParsedGateError {
  /** The raw token found, known to this build or not. */
  readonly code: string;
  /** The token as a `GateCode`, or null when the backend knows a code this build does not. */
  readonly knownCode: GateCode | null;
  /** The backend's own sentence. */
  readonly message: string;
  readonly hint: string | null;
  readonly sqlState: string | null;
}

// "GATE_" must open the text or follow a character that cannot be part of a
// token, so a longer word such as AGGREGATE_LIMIT is never read as a gate code.
const GATE_TOKEN = /(?:^|[^A-Z0-9_])(GATE_[A-Z0-9_]+)\s*:\s*/;

function nonEmptyText(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

function readMessage(message: string, hint: string | null, sqlState: string | null): ParsedGateError | null {
  const m = GATE_TOKEN.exec(message);
  if (!m) return null;
  const code = m[1];
  const after = message.slice(m.index + m[0].length).trim();
  return {
    code,
    knownCode: isGateCode(code) ? code : null,
    message: after !== '' ? after : message.trim(),
    hint,
    sqlState,
  };
}

/**
 * Reads a gate refusal out of whatever arrives: a bare text, an error, a
 * backend error object, or the client's whole {data, error} envelope. Answers
 * null for anything that is not a gate refusal (a network failure, a 42501
 * without a code), so a caller can tell the gate's "no" from every other failure.
 */
export function parseGateError(value: unknown): ParsedGateError | null {
  let current: unknown = value;
  // An envelope's error member is read in its place; the bound guards against
  // an object whose `error` points back at itself.
  for (let depth = 0; depth < 8; depth += 1) {
    if (current == null) return null;
    if (typeof current === 'string') return readMessage(current, null, null);
    if (typeof current !== 'object') return null;
    const obj = current as Record<string, unknown>;
    const message = nonEmptyText(obj.message);
    if (current instanceof Error) {
      return readMessage(current.message, nonEmptyText(obj.hint), nonEmptyText(obj.code));
    }
    if (message == null) {
      if ('error' in obj && obj.error != null) {
        current = obj.error;
        continue;
      }
      return null;
    }
    return readMessage(message, nonEmptyText(obj.hint), nonEmptyText(obj.code));
  }
  return null;
}
