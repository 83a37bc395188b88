// @vitest-environment node
// Where there is no window at all: a page's global cannot be taken away
// from a test that runs inside one.
import { describe, expect, it } from 'vitest';
import { isDesktopShell } from './bridge';

describe('isDesktopShell', () => {
  it('is false where there is no window', () => {
    expect(typeof window).toBe('undefined');
    expect(isDesktopShell()).toBe(false);
  });
});
