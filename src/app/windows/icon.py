#!/usr/bin/env python3
"""Draws the program's icon and writes it as a Windows .ico: a white Z on a blue tile.

   icon.py OUT.ico [OUT.png]

The shapes are measured on a unit square and drawn at each size with their edges smoothed
(coverage from the distance to the outline), so every size is drawn, not scaled down.
"""
import math
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
TILE_MARGIN, TILE_RADIUS = 0.04, 0.2
TOP, BOTTOM = (0x1E, 0x6F, 0xD9), (0x0B, 0x3D, 0x91)
Z = [(0.26, 0.22), (0.74, 0.22), (0.74, 0.35), (0.44, 0.65), (0.74, 0.65), (0.74, 0.78),
     (0.26, 0.78), (0.26, 0.65), (0.56, 0.35), (0.26, 0.35)]


def tile_distance(x, y):
    """Signed distance to the rounded tile (negative inside)."""
    half = 0.5 - TILE_MARGIN
    qx = abs(x - 0.5) - (half - TILE_RADIUS)
    qy = abs(y - 0.5) - (half - TILE_RADIUS)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - TILE_RADIUS


def polygon_distance(x, y, poly):
    """Signed distance to a simple polygon (negative inside)."""
    best, inside = float("inf"), False
    for i, (ax, ay) in enumerate(poly):
        bx, by = poly[i - 1]
        ex, ey = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
        best = min(best, math.hypot(x - ax - t * ex, y - ay - t * ey))
        if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
            inside = not inside
    return -best if inside else best


def coverage(distance, size):
    return max(0.0, min(1.0, 0.5 - distance * size))


def draw(size):
    """Rows of (r, g, b, a) from the top."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = (px + 0.5) / size, (py + 0.5) / size
            tile = coverage(tile_distance(x, y), size)
            letter = coverage(polygon_distance(x, y, Z), size)
            base = [t + (b - t) * y for t, b in zip(TOP, BOTTOM)]
            rgb = [round(c + (255 - c) * letter) for c in base]
            row.append((*rgb, round(255 * tile)))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def dib(rows):
    """32-bit BGRA bitmap, bottom-up, with the 1-bit mask the format asks for."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for i, px in enumerate(row):
            if px[3] == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    return header + pixels + bytes(mask)


def ico(images):
    """images: (size, bytes); 256 is stored as 0 in the directory."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    drawn = {size: draw(size) for size in SIZES}
    # Large sizes as PNG (as Windows' own icons), the small ones as bitmaps every reader takes.
    images = [(s, png(drawn[s]) if s >= 256 else dib(drawn[s])) for s in SIZES]
    with open(sys.argv[1], "wb") as f:
        f.write(ico(images))
    if len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as f:
            f.write(png(drawn[256]))


if __name__ == "__main__":
    main()
