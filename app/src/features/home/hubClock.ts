// The hub's one clock. The frame's badge is mounted once per run and the hub
// each time it is opened; read per mount, the two would count stalls and
// greet from different instants. One reading serves both, renewed when the
// window regains focus on a later local date (a machine left open overnight).
import { useSyncExternalStore } from 'react';

let reading: Date | null = null;
const listeners = new Set<() => void>();

const localDay = (at: Date) => `${at.getFullYear()}-${at.getMonth()}-${at.getDate()}`;

function current(): Date {
  reading ??= new Date();
  return reading;
}

function onFocus() {
  const now = new Date();
  if (localDay(now) === localDay(current())) return;
  reading = now;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  if (listeners.size === 0) window.addEventListener('focus', onFocus);
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) window.removeEventListener('focus', onFocus);
  };
}

/** The hub's reading of now: fixed within a local day, shared by every caller. */
export function useHubNow(): Date {
  return useSyncExternalStore(subscribe, current, current);
}

/** Forgets the reading, so the next caller takes a fresh one (tests, a demo reset). */
export function resetHubClock(): void {
  reading = null;
}
