#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the preferences dialog's artwork for Kilnmark.

bitmap_20.bmp          64x64, 16 colours (4 bits per pixel): the background tile, a
                       dark-red kiln emblem (an arch with a flame inside a ring) on black.
browse.png             16x16 Browse glyph: an open folder.
browse_disabled.png    the same glyph in greys, for a disabled button.
NAME@2x.*              each of them again at twice the size, for screens scaled by 2:
                       the tile from the same shapes, the glyph from the same grid
                       with its outline kept one pixel thick (make_pixelart_2x.py).

Run from anywhere: python3 res/make_prefs_artwork.py
"""
import math
import os
import struct
import zlib

from make_pixelart_2x import refine

HERE = os.path.dirname(os.path.abspath(__file__))

# 16-colour palette; index 0 is the black of the field.
PALETTE = [
    (0, 0, 0), (40, 0, 0), (64, 4, 4), (88, 8, 6), (112, 12, 8), (136, 18, 10),
    (160, 28, 14), (184, 44, 20), (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0),
    (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0),
]


def tile_pixels(factor=1):
    """The tile at factor times its 64-pixel design size, each pixel shaded
    by where its centre lies in the design."""
    size = 64
    c = (size - 1) / 2.0
    px = [[0] * (size * factor) for _ in range(size * factor)]
    for y in range(size * factor):
        for x in range(size * factor):
            dx, dy = (x + 0.5) / factor - 0.5 - c, (y + 0.5) / factor - 0.5 - c
            r = math.hypot(dx, dy)
            shade = 0
            # Outer ring, brighter at the top-left as if lit.
            if 21.0 <= r <= 25.0:
                light = (-dx - dy) / (r * 1.414 + 1e-9)
                shade = 3 + round(1.5 + 1.5 * light)
            # The kiln's arch: a dome over a flat floor.
            in_arch = (dy >= -2 and dy <= 12 and abs(dx) <= 12) or (dy < -2 and math.hypot(dx, dy + 2) <= 12)
            in_hole = (dy >= 0 and dy <= 12 and abs(dx) <= 8) or (dy < 0 and math.hypot(dx, dy) <= 8)
            if in_arch and not in_hole:
                shade = 4
            # A flame standing in the arch's mouth.
            if in_hole:
                t = (dy + 8) / 20.0  # 0 at the flame's tip, 1 at its foot
                if 0.0 <= t <= 1.0 and abs(dx) <= 6.5 * math.sin(math.pi * min(1.0, t * 1.15)) * (0.35 + 0.65 * t):
                    shade = 7 if abs(dx) < 2.5 * t else 6
            px[y][x] = shade
    return px


def write_bmp4(path, pixels):
    height, width = len(pixels), len(pixels[0])
    row_bytes = ((width * 4 + 31) // 32) * 4
    rows = b""
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(0, width, 2):
            row.append((pixels[y][x] << 4) | pixels[y][x + 1])
        row.extend(b"\0" * (row_bytes - len(row)))
        rows += bytes(row)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(rows), 2835, 2835, 16, 16)
    with open(path, "wb") as f:
        f.write(header + info + palette + rows)


def write_png(path, rgba):
    height, width = len(rgba), len(rgba[0])
    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in rgba)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# An open folder: '#' outline, 'b' back, 'f' front flap, '.' clear.
FOLDER = [
    "................",
    "................",
    ".####...........",
    "#bbbb#..........",
    "#bbbbb######....",
    "#bbbbbbbbbbb#...",
    "#bb###########..",
    "#b#fffffffffff#.",
    "#b#ffffffffff#..",
    "##fffffffffff#..",
    "##ffffffffff#...",
    "#fffffffffff#...",
    "############....",
    "................",
    "................",
    "................",
]
COLOURS = {"#": (96, 64, 0, 255), "b": (200, 160, 40, 255), "f": (248, 216, 96, 255)}


def glyph(grey, grid=FOLDER):
    out = []
    for line in grid:
        row = []
        for ch in line:
            if ch == ".":
                row.append((0, 0, 0, 0))
                continue
            r, g, b, a = COLOURS[ch]
            if grey:
                v = (r * 30 + g * 59 + b * 11) // 100
                v = 128 + v // 3
                r = g = b = v
            row.append((r, g, b, a))
        out.append(row)
    return out


if __name__ == "__main__":
    write_bmp4(os.path.join(HERE, "bitmap_20.bmp"), tile_pixels())
    write_png(os.path.join(HERE, "browse.png"), glyph(False))
    write_png(os.path.join(HERE, "browse_disabled.png"), glyph(True))
    # For screens scaled by 2: the same designs at twice the size.
    write_bmp4(os.path.join(HERE, "bitmap_20@2x.bmp"), tile_pixels(2))
    folder_2x = refine(FOLDER, "#", ".")
    write_png(os.path.join(HERE, "browse@2x.png"), glyph(False, folder_2x))
    write_png(os.path.join(HERE, "browse_disabled@2x.png"), glyph(True, folder_2x))
