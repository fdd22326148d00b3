#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the failure mark (a red cross on the tick's light grey square) as
res/mainwindow/cross.png and, twice the size, cross@2x.png.

Run from anywhere: python3 res/make_failure_mark.py. It borrows the canvas of
make_main_artwork.py, so both marks are drawn by the same rules.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_main_artwork import rect, render, stroke  # noqa: E402


def draw_cross(c):
    """A failed tool: a red cross where the tick would be."""
    c.paint(rect(0, 0, 16, 16), (150, 150, 150))
    c.paint(rect(1, 1, 15, 15), (216, 216, 216))
    for line in ([(4.2, 4.2), (11.8, 11.8)], [(11.8, 4.2), (4.2, 11.8)]):
        c.paint(stroke(line, 2.8), (120, 0, 0))
    for line in ([(4.2, 4.2), (11.8, 11.8)], [(11.8, 4.2), (4.2, 11.8)]):
        c.paint(stroke(line, 1.8), (220, 20, 20))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mainwindow")
    render(draw_cross, 16, 16).write_png(os.path.join(out, "cross.png"))
    render(draw_cross, 32, 16).write_png(os.path.join(out, "cross@2x.png"))


if __name__ == "__main__":
    main()
