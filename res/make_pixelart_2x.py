#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the @2x versions of Kilnmark's pixel-art pictures, for screens scaled by 2.

The pictures drawn pixel by pixel (the output window's glyphs, the link cursor,
the Browse glyph) are redrawn at twice their size from the same design grid:
every filled area doubles, while an outline stays one screen pixel thick, as it
is at the design size, by giving its inner half to the area it bounds. A line
between two filled areas keeps both halves, since neither side owns it.

Run from anywhere: python3 res/make_pixelart_2x.py (reads NAME.xpm, writes
NAME@2x.xpm beside it). make_prefs_artwork.py uses refine() for its glyph.
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))

# The XPM pictures and the character each draws its outline with.
XPM_OUTLINES = {
    "outform_diskette.xpm": ".",
    "outform_diskette_grey.xpm": ".",
    "outform_close.xpm": ".",
    "hand.xpm": "#",
}


def refine(grid, outline, clear):
    """grid: rows of characters at design size; returns the rows at twice it."""
    height, width = len(grid), len(grid[0])

    def at(x, y):
        return grid[y][x] if 0 <= x < width and 0 <= y < height else None

    def is_clear(c):
        return c is None or c == clear

    def is_fill(c):
        return not is_clear(c) and c != outline

    def sub_pixel(x, y, dx, dy):
        """The quarter of outline cell (x, y) that faces (dx, dy)."""
        h, v, d = at(x + dx, y), at(x, y + dy), at(x + dx, y + dy)
        if is_clear(h) or is_clear(v):
            return outline  # the outer half of the line
        if is_fill(v) and not is_fill(at(x, y - dy)):
            return v
        if is_fill(h) and not is_fill(at(x - dx, y)):
            return h
        if h == outline and v == outline and is_fill(d):
            return d  # the inside of a corner
        return outline

    out = []
    for y in range(height):
        for dy in (-1, 1):
            row = []
            for x in range(width):
                c = grid[y][x]
                if c != outline:
                    row.append(c * 2)
                else:
                    row.append(sub_pixel(x, y, -1, dy) + sub_pixel(x, y, 1, dy))
            out.append("".join(row))
    return out


def read_xpm(path):
    """The comment lines, the array name, the header values, the colour lines, the grid."""
    with open(path) as f:
        text = f.read()
    comments = re.findall(r"/\*(?! XPM).*?\*/", text)
    name = re.search(r"char\s*\*\s*const\s+(\w+)\s*\[\]", text).group(1)
    strings = re.findall(r'"([^"]*)"', text)
    values = strings[0].split()
    colours = int(values[2])
    return comments, name, values, strings[1:1 + colours], strings[1 + colours:]


def write_xpm(path, comments, name, values, colours, grid):
    lines = ["/* XPM */"] + comments + ["static const char* const %s[] = {" % name]
    rows = ['"%s",' % " ".join(values)] + ['"%s",' % c for c in colours]
    rows += ['"%s",' % r for r in grid]
    rows[-1] = rows[-1][:-1] + "};"
    with open(path, "w") as f:
        f.write("\n".join(lines + rows) + "\n")


def main():
    for file_name, outline in XPM_OUTLINES.items():
        comments, name, values, colours, grid = read_xpm(os.path.join(HERE, file_name))
        clear = next(c[0] for c in colours if c[1:].split() == ["c", "None"])
        dense = refine(grid, outline, clear)
        values = [str(len(dense[0])), str(len(dense))] + values[2:4] + [
            str(int(v) * 2) for v in values[4:6]]  # the hot spot, if any
        comments = [c[:-2].rstrip() + " At twice the size. */" for c in comments]
        write_xpm(os.path.join(HERE, file_name[:-4] + "@2x.xpm"), comments, name + "_2x",
                  values, colours, dense)


if __name__ == "__main__":
    main()
