#!/usr/bin/env python3
"""Saves a PNG of a virtual display that `make run` started.

    scripts/screenshot.py <framebuffer file> <out.png>

The virtual display keeps its screen in an XWD file (Xvfb -fbdir); this
reads that file (24-bit colour, 32 bits a pixel) and writes it as a PNG with
nothing but the standard library.
"""
import struct
import sys
import zlib


def read_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if bits_per_pixel != 32 or depth not in (24, 32):
        raise SystemExit(f"screenshot: a {depth}-bit screen at {bits_per_pixel} bits a pixel is not supported")
    order = "<" if byte_order == 0 else ">"
    start = header_size + ncolors * 12
    shifts = [(mask & -mask).bit_length() - 1 for mask in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        pixels = struct.unpack(f"{order}{width}I", line)
        row = bytearray(b"\0")  # PNG filter type: none
        for p in pixels:
            row += bytes(((p >> shifts[0]) & 0xFF, (p >> shifts[1]) & 0xFF, (p >> shifts[2]) & 0xFF))
        rows.append(bytes(row))
    return width, height, b"".join(rows)


def png(width, height, raw):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.strip().splitlines()[2].strip())
    with open(sys.argv[1], "rb") as f:
        width, height, raw = read_xwd(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(png(width, height, raw))
    print(f"saved {width}x{height} to {sys.argv[2]}")


if __name__ == "__main__":
    main()
