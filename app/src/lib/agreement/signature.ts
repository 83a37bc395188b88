// Keeping the studio's drawn signature under the backend's cap: a pad that
// exports too large a PNG is redrawn smaller until it fits or cannot shrink.

export const MAX_SIGNATURE_BYTES = 524_288;
const MIN_SIDE = 64;

/** The decoded size of a data URL's base64 part, computed without decoding it. */
export function dataUrlBytes(dataUrl: string): number {
  const base64 = dataUrl.slice(dataUrl.indexOf(',') + 1);
  const padding = base64.endsWith('==') ? 2 : base64.endsWith('=') ? 1 : 0;
  return Math.floor((base64.length * 3) / 4) - padding;
}

export function shrink(width: number, height: number): { width: number; height: number } {
  return { width: Math.max(MIN_SIDE, Math.floor(width * 0.75)), height: Math.max(MIN_SIDE, Math.floor(height * 0.75)) };
}

/** What can be exported: its size, and a PNG of it scaled to a given size. */
export interface PngSource {
  readonly width: number;
  readonly height: number;
  exportPng(width: number, height: number): string;
}

export function exportPngUnder(source: PngSource, cap: number = MAX_SIGNATURE_BYTES): string {
  let size = { width: source.width, height: source.height };
  let attempt = source.exportPng(size.width, size.height);
  while (dataUrlBytes(attempt) > cap) {
    const next = shrink(size.width, size.height);
    if (next.width === size.width && next.height === size.height) break;
    size = next;
    attempt = source.exportPng(size.width, size.height);
  }
  // The backend has the last word on an attempt that is still too large.
  return attempt;
}

/** A canvas as a source: each export redraws a scaled copy. */
export function canvasSource(canvas: HTMLCanvasElement): PngSource {
  return {
    width: canvas.width,
    height: canvas.height,
    exportPng(width, height) {
      if (width === canvas.width && height === canvas.height) return canvas.toDataURL('image/png');
      const copy = document.createElement('canvas');
      copy.width = width;
      copy.height = height;
      copy.getContext('2d')?.drawImage(canvas, 0, 0, width, height);
      return copy.toDataURL('image/png');
    },
  };
}
