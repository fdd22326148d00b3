#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws Kilnmark's program icon at the desktop's icon sizes.

Run from anywhere: python3 res/make_icon_artwork.py. Writes
res/mainwindow/kilnmark64.png, kilnmark128.png and kilnmark256.png and the
scalable res/mainwindow/kilnmark.svg. The icon is the kiln that
make_main_artwork.py draws at 16, 32 and 48 pixels: both scripts use its one
drawing, so every size shows the same design. Standard library only.
"""

import os

import make_main_artwork as art

SIZES = (64, 128, 256)
DESIGN = 16  # the kiln is drawn on a 16-unit grid


class Shape:
    """A shape that answers the rasteriser's inside test and can also be
    written as SVG, so the scalable icon is traced from the very shapes the
    pictures are drawn from."""

    def __init__(self, inside, svg):
        self.inside = inside
        self.svg = svg

    def __call__(self, x, y):
        return self.inside(x, y)


def num(v):
    return ("%.3f" % v).rstrip("0").rstrip(".")


def points(pts):
    return " ".join("%s,%s" % (num(x), num(y)) for x, y in pts)


def svg_shapes():
    """The shape makers of make_main_artwork, each also giving its SVG."""
    plain = {name: getattr(art, name) for name in ("polygon", "stroke", "rect", "circle", "union")}
    return {
        "polygon": lambda pts: Shape(plain["polygon"](pts),
                                     lambda fill: '<polygon points="%s" fill="%s"/>'
                                     % (points(pts), fill)),
        "stroke": lambda pts, width: Shape(
            plain["stroke"](pts, width),
            lambda fill: '<polyline points="%s" fill="none" stroke="%s" stroke-width="%s" '
            'stroke-linecap="round" stroke-linejoin="round"/>' % (points(pts), fill, num(width))),
        "rect": lambda x0, y0, x1, y1: Shape(
            plain["rect"](x0, y0, x1, y1),
            lambda fill: '<rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>'
            % (num(x0), num(y0), num(x1 - x0), num(y1 - y0), fill)),
        "circle": lambda cx, cy, r: Shape(
            plain["circle"](cx, cy, r),
            lambda fill: '<circle cx="%s" cy="%s" r="%s" fill="%s"/>'
            % (num(cx), num(cy), num(r), fill)),
        "union": lambda *shapes: Shape(
            plain["union"](*shapes),
            lambda fill: "".join(s.svg(fill) for s in shapes)),
    }


class SvgCanvas:
    def __init__(self):
        self.elements = []

    def paint(self, shape, color):
        fill = "#%02x%02x%02x" % tuple(color[:3])
        if len(color) > 3:
            fill += '" fill-opacity="%s' % num(color[3] / 255.0)
        self.elements.append(shape.svg(fill))

    def text(self):
        body = "\n  ".join(self.elements)
        return ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
                'viewBox="0 0 %d %d">\n  %s\n</svg>\n' % (256, 256, DESIGN, DESIGN, body))


def write_svg(path):
    saved = {name: getattr(art, name) for name in ("polygon", "stroke", "rect", "circle", "union")}
    for name, maker in svg_shapes().items():
        setattr(art, name, maker)
    try:
        canvas = SvgCanvas()
        art.draw_kiln(canvas)
    finally:
        for name, maker in saved.items():
            setattr(art, name, maker)
    with open(path, "w", encoding="utf-8") as out:
        out.write(canvas.text())


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mainwindow")
    for size in SIZES:
        art.render(art.draw_kiln, size, DESIGN).write_png(
            os.path.join(out, "kilnmark%d.png" % size))
    write_svg(os.path.join(out, "kilnmark.svg"))


if __name__ == "__main__":
    main()
