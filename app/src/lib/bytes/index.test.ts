// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { base64ToBytes, bytesToBase64, bytesToBase64Url } from './index';

describe('base64', () => {
  it('round-trips every byte value and a buffer larger than one chunk', () => {
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    expect(base64ToBytes(bytesToBase64(all))).toEqual(all);
    const big = new Uint8Array(0x8000 * 2 + 3).fill(7);
    const back = base64ToBytes(bytesToBase64(big))!;
    expect(back.length).toBe(big.length);
    expect(back.every((byte) => byte === 7)).toBe(true);
  });

  it.each([
    ['not base64 at all', '%%%'],
    ['a length that is not a multiple of four', 'abc'],
    ['padding in the middle', 'ab==cd=='],
    ['the url alphabet', 'ab-_'],
  ])('refuses %s', (_, text) => {
    expect(base64ToBytes(text)).toBeNull();
  });

  it('writes base64url without padding', () => {
    expect(bytesToBase64Url(new Uint8Array([0xfb, 0xff]))).toBe('-_8');
    expect(bytesToBase64Url(new Uint8Array(32))).toHaveLength(43);
  });
});
