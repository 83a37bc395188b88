import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SHELL_GLOBAL } from '@/lib/shell';
import { installFakeShell, removeFakeShell } from '@/test/fakeShell';
import {
  THEME_CACHE_KEY,
  bootTheme,
  getThemeState,
  resetThemeForTests,
  setThemePreference,
  subscribeToTheme,
} from './index';

// A controllable system appearance behind matchMedia.
function installSystem(light: boolean) {
  let matches = light;
  const listeners = new Set<(e: { matches: boolean }) => void>();
  window.matchMedia = vi.fn().mockImplementation(() => ({
    get matches() {
      return matches;
    },
    addEventListener: (_: string, l: (e: { matches: boolean }) => void) => listeners.add(l),
    removeEventListener: (_: string, l: (e: { matches: boolean }) => void) => listeners.delete(l),
  })) as unknown as typeof window.matchMedia;
  return (nextLight: boolean) => {
    matches = nextLight;
    listeners.forEach((l) => l({ matches: nextLight }));
  };
}

// A fake desktop shell whose settings file holds `stored`.
const installShellStore = (stored: Record<string, unknown>) => installFakeShell(undefined, stored).calls;

const attribute = () => document.documentElement.getAttribute('data-theme');
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  resetThemeForTests();
  localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
});

afterEach(removeFakeShell);

describe('bootTheme', () => {
  it.each([
    { cache: null, systemLight: true, painted: 'light', preference: 'system' },
    { cache: null, systemLight: false, painted: 'dark', preference: 'system' },
    { cache: 'dark', systemLight: true, painted: 'dark', preference: 'dark' },
    { cache: 'light', systemLight: false, painted: 'light', preference: 'light' },
    { cache: 'purple', systemLight: false, painted: 'dark', preference: 'system' },
  ])('paints from cache $cache with a light system $systemLight', ({ cache, systemLight, painted, preference }) => {
    installSystem(systemLight);
    if (cache) localStorage.setItem(THEME_CACHE_KEY, cache);
    bootTheme();
    // Synchronously, before any render.
    expect(attribute()).toBe(painted);
    expect(getThemeState().preference).toBe(preference);
  });

  it('follows the machine live while the preference is system, and not otherwise', () => {
    const switchSystem = installSystem(true);
    bootTheme();
    expect(attribute()).toBe('light');
    switchSystem(false);
    expect(attribute()).toBe('dark');
    setThemePreference('light');
    switchSystem(false);
    expect(attribute()).toBe('light');
    expect(getThemeState().system).toBe('dark');
  });

  it('takes the settings file as the authority over the cache', async () => {
    installSystem(true);
    localStorage.setItem(THEME_CACHE_KEY, 'light');
    installShellStore({ theme: 'dark' });
    bootTheme();
    expect(attribute()).toBe('light');
    await flush();
    expect(attribute()).toBe('dark');
    expect(localStorage.getItem(THEME_CACHE_KEY)).toBe('dark');
  });

  it('drops a cached choice the settings file never held', async () => {
    installSystem(false);
    localStorage.setItem(THEME_CACHE_KEY, 'light');
    installShellStore({});
    bootTheme();
    await flush();
    expect(getThemeState().preference).toBe('system');
    expect(attribute()).toBe('dark');
    expect(localStorage.getItem(THEME_CACHE_KEY)).toBe('system');
  });

  it('still paints when the settings file cannot be read', async () => {
    installSystem(true);
    localStorage.setItem(THEME_CACHE_KEY, 'dark');
    (window as unknown as Record<string, unknown>)[SHELL_GLOBAL] = {
      invoke: async () => ({ ok: false, error: { code: 'STORE', message: 'unreadable' } }),
      listen: () => () => {},
    };
    bootTheme();
    await flush();
    expect(attribute()).toBe('dark');
  });
});

describe('setThemePreference', () => {
  it('repaints at once, caches, and saves to the settings file', async () => {
    installSystem(true);
    const calls = installShellStore({});
    bootTheme();
    await flush();
    const seen: string[] = [];
    subscribeToTheme(() => seen.push(getThemeState().resolved));
    setThemePreference('dark');
    expect(attribute()).toBe('dark');
    expect(seen).toEqual(['dark']);
    expect(localStorage.getItem(THEME_CACHE_KEY)).toBe('dark');
    await flush();
    expect(calls.map((c) => c.command)).toContain('plugin:store|set');
    expect(calls.map((c) => c.command)).toContain('plugin:store|save');
  });

  it('notifies nobody when nothing changes', () => {
    installSystem(true);
    bootTheme();
    const listener = vi.fn();
    subscribeToTheme(listener);
    setThemePreference('system');
    expect(listener).not.toHaveBeenCalled();
  });
});
