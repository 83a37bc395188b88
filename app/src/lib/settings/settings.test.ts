import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell } from '@/test/fakeShell';
import { PLIM_REPO_PATH_KEY, SETTINGS_STORE_FILE, getSettingsStorage, localStorageKey } from './index';

beforeEach(() => localStorage.clear());
afterEach(removeFakeShell);

describe('getSettingsStorage', () => {
  it('chooses the backend on every call, following the shell global without a reload', () => {
    expect(getSettingsStorage().kind).toBe('local-storage');
    installFakeShell();
    expect(getSettingsStorage().kind).toBe('shell-store');
    removeFakeShell();
    expect(getSettingsStorage().kind).toBe('local-storage');
  });

  it('names the same file and key as the native start-up', () => {
    expect(SETTINGS_STORE_FILE).toBe('settings.json');
    expect(PLIM_REPO_PATH_KEY).toBe('plim_repo_path');
  });
});

describe('local-storage backend', () => {
  it('keeps values under the prefixed entry and never answers synchronously', async () => {
    const storage = getSettingsStorage();
    let settled = false;
    const write = storage.set('theme', 'dark').then(() => (settled = true));
    expect(localStorage.getItem('tolvaran-plim:theme')).toBeNull();
    expect(settled).toBe(false);
    await write;
    expect(localStorage.getItem(localStorageKey('theme'))).toBe('dark');
    expect(localStorageKey('theme')).toBe('tolvaran-plim:theme');
    expect(await storage.get('theme')).toBe('dark');
    await storage.remove('theme');
    expect(await storage.get('theme')).toBeNull();
  });

  it('behaves as empty and ignores writes when browser storage throws', async () => {
    const refuse = () => {
      throw new DOMException('storage is switched off', 'SecurityError');
    };
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(refuse);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(refuse);
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(refuse);
    const storage = getSettingsStorage();
    await expect(storage.get('theme')).resolves.toBeNull();
    await expect(storage.set('theme', 'dark')).resolves.toBeUndefined();
    await expect(storage.remove('theme')).resolves.toBeUndefined();
  });
});

describe('shell-store backend', () => {
  it('opens the file once with autosave off and saves after every write', async () => {
    const shell = installFakeShell(undefined, { theme: 'light', github_identity: { login: 'x' } });
    const storage = getSettingsStorage();
    expect(await storage.get('theme')).toBe('light');
    await storage.set(PLIM_REPO_PATH_KEY, '/home/me/plim');
    await storage.remove('theme');
    expect(await getSettingsStorage().get('missing')).toBeNull();
    expect(shell.commands()).toEqual([
      'plugin:store|load',
      'plugin:store|get',
      'plugin:store|set',
      'plugin:store|save',
      'plugin:store|delete',
      'plugin:store|save',
      'plugin:store|get',
    ]);
    expect(shell.calls[0].args).toEqual({ path: 'settings.json', options: { autoSave: false } });
    expect(shell.stored).toEqual({ plim_repo_path: '/home/me/plim', github_identity: { login: 'x' } });
  });

  it('answers null for a member that is not a string', async () => {
    installFakeShell(undefined, { theme: 7 });
    expect(await getSettingsStorage().get('theme')).toBeNull();
  });

  it('fails the caller when the service fails, and a failed save fails the write', async () => {
    installFakeShell(({ command }) =>
      command === 'plugin:store|save' ? { ok: false, error: 'disk full: settings.json' } : undefined,
    );
    await expect(getSettingsStorage().set('theme', 'dark')).rejects.toBe('disk full: settings.json');
  });

  it('keeps failing for the page life once the file cannot be opened', async () => {
    const shell = installFakeShell(({ command }) =>
      command === 'plugin:store|load' ? { ok: false, error: 'no data folder' } : undefined,
    );
    await expect(getSettingsStorage().get('theme')).rejects.toBe('no data folder');
    await expect(getSettingsStorage().set('theme', 'dark')).rejects.toBe('no data folder');
    expect(shell.commands()).toEqual(['plugin:store|load']);
  });
});
