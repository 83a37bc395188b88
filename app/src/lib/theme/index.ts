// The theme store: one module-level state outside the component tree, so the
// page is painted in the right palette before the interface exists and follows
// the machine's appearance live when the preference is `system`.
import { useSyncExternalStore } from 'react';
import { getSettingsStorage, localStorageKey } from '@/lib/settings';

export type ThemePreference = 'system' | 'light' | 'dark';
export type ResolvedTheme = 'light' | 'dark';

export const THEME_PREFERENCES: readonly ThemePreference[] = ['system', 'light', 'dark'];
export const THEME_KEY = 'theme';
export const THEME_ATTRIBUTE = 'data-theme';
export const LIGHT_QUERY = '(prefers-color-scheme: light)';
export const THEME_LABELS: Record<ThemePreference, string> = {
  system: 'System',
  light: 'Light',
  dark: 'Dark',
};

/** The browser-local copy read before first paint; outside the shell it is the settings entry itself. */
export const THEME_CACHE_KEY = localStorageKey(THEME_KEY);

export interface ThemeState {
  preference: ThemePreference;
  system: ResolvedTheme;
  resolved: ResolvedTheme;
}

let state: ThemeState = { preference: 'system', system: 'dark', resolved: 'dark' };
const listeners = new Set<() => void>();
let booted = false;

export function isThemePreference(value: unknown): value is ThemePreference {
  return value === 'system' || value === 'light' || value === 'dark';
}

export function resolveTheme(preference: ThemePreference, system: ResolvedTheme): ResolvedTheme {
  return preference === 'system' ? system : preference;
}

export function systemTheme(): ResolvedTheme {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return 'light';
  try {
    return window.matchMedia(LIGHT_QUERY).matches ? 'light' : 'dark';
  } catch {
    return 'light';
  }
}

export function getThemeState(): ThemeState {
  return state;
}

export function subscribeToTheme(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function applyTheme(resolved: ResolvedTheme): void {
  if (typeof document === 'undefined') return;
  document.documentElement.setAttribute(THEME_ATTRIBUTE, resolved);
}

function commit(change: { preference?: ThemePreference; system?: ResolvedTheme }): void {
  const preference = change.preference ?? state.preference;
  const system = change.system ?? state.system;
  const resolved = resolveTheme(preference, system);
  if (preference === state.preference && system === state.system && resolved === state.resolved) {
    applyTheme(resolved);
    return;
  }
  state = { preference, system, resolved };
  applyTheme(resolved);
  for (const listener of [...listeners]) listener();
}

function readCache(): ThemePreference {
  try {
    if (typeof window === 'undefined') return 'system';
    const value = window.localStorage.getItem(THEME_CACHE_KEY);
    return isThemePreference(value) ? value : 'system';
  } catch {
    return 'system';
  }
}

function writeCache(preference: ThemePreference): void {
  try {
    window.localStorage.setItem(THEME_CACHE_KEY, preference);
  } catch {
    // The cache is only a head start for the next paint.
  }
}

// The settings store is the authority; the cache only gives the first paint.
async function reconcile(): Promise<void> {
  let saved: unknown;
  try {
    saved = await getSettingsStorage().get(THEME_KEY);
  } catch {
    return; // an unreadable store is no reason not to paint
  }
  if (isThemePreference(saved)) {
    if (saved !== state.preference) commit({ preference: saved });
    writeCache(saved);
  } else if (state.preference !== 'system') {
    commit({ preference: 'system' });
    writeCache('system');
  }
}

/** Paints the root before the first render; the entry module's first call. */
export function bootTheme(): void {
  commit({ preference: readCache(), system: systemTheme() });
  if (booted) return;
  booted = true;
  if (typeof window !== 'undefined' && typeof window.matchMedia === 'function') {
    try {
      const query = window.matchMedia(LIGHT_QUERY);
      query.addEventListener('change', (event) => commit({ system: event.matches ? 'light' : 'dark' }));
    } catch {
      // An environment without media queries keeps the value read at boot.
    }
  }
  void reconcile();
}

export function setThemePreference(preference: ThemePreference): void {
  commit({ preference });
  writeCache(preference);
  // The settings store is the authority; the paint never waits for it.
  getSettingsStorage().set(THEME_KEY, preference).catch(() => {
    // The cache still holds it, so the next start paints correctly.
  });
}

export function useTheme() {
  const current = useSyncExternalStore(subscribeToTheme, getThemeState, getThemeState);
  return {
    ...current,
    setPreference: setThemePreference,
    toggle: () => setThemePreference(current.resolved === 'dark' ? 'light' : 'dark'),
  };
}

/** Test seam: forget boot and state between cases. */
export function resetThemeForTests(): void {
  state = { preference: 'system', system: 'dark', resolved: 'dark' };
  listeners.clear();
  booted = false;
}
