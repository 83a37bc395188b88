import { RECENTS_LIMIT, RECENTS_STORAGE_KEY } from './model';

// Recently run command ids, most recent first. Only ids are kept: commands
// are rebuilt on every opening, and an id whose command is gone matches
// nothing. Storage that fails degrades to this session's memory, never raises.

let memory: string[] = [];

function storage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

function parse(text: string | null): string[] | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : null;
  } catch {
    return null;
  }
}

export function readRecents(): string[] {
  try {
    const stored = parse(storage()?.getItem(RECENTS_STORAGE_KEY) ?? null);
    return stored ?? [...memory];
  } catch {
    return [...memory];
  }
}

export function rememberCommand(id: string): void {
  const next = [id, ...readRecents().filter((r) => r !== id)].slice(0, RECENTS_LIMIT);
  memory = next;
  try {
    storage()?.setItem(RECENTS_STORAGE_KEY, JSON.stringify(next));
  } catch {
    // A full quota or no storage: the in-memory list holds for the session.
  }
}

/** Forgets the in-memory copy; for tests that start from nothing. */
export function resetRecentsMemory(): void {
  memory = [];
}
