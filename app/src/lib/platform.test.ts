// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { isMac, modKeyLabel, platform, revealLabel } from './platform';

afterEach(() => {
  vi.unstubAllGlobals();
});

function identifyAs(nav: { platform?: string; userAgent?: string; userAgentData?: { platform: string } }) {
  vi.stubGlobal('navigator', nav);
}

describe('platform', () => {
  it.each([
    ['a Mac', { platform: 'MacIntel', userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)' }, 'macos', 'Cmd', 'Reveal in Finder'],
    ['macOS mentioning Windows compatibility', { platform: '', userAgent: 'Mozilla/5.0 (Macintosh) compatible; Windows' }, 'macos', 'Cmd', 'Reveal in Finder'],
    ['Windows by its user-agent data', { userAgentData: { platform: 'Windows' }, platform: '', userAgent: '' }, 'windows', 'Ctrl', 'Show in Explorer'],
    ['Linux', { platform: 'Linux x86_64', userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15' }, 'linux', 'Ctrl', 'Show in Files'],
    ['no clue at all', {}, 'linux', 'Ctrl', 'Show in Files'],
  ] as const)('%s', (_label, nav, expected, mod, reveal) => {
    identifyAs(nav);
    expect(platform()).toBe(expected);
    expect(isMac()).toBe(expected === 'macos');
    expect(modKeyLabel()).toBe(mod);
    expect(revealLabel()).toBe(reveal);
  });

  it('reads afresh on every call', () => {
    identifyAs({ platform: 'MacIntel' });
    expect(platform()).toBe('macos');
    identifyAs({ platform: 'Win32' });
    expect(platform()).toBe('windows');
  });
});
