#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws Kilnmark's main-window pictures as PNG files into res/mainwindow/.

Run from anywhere: python3 res/make_main_artwork.py. Standard library only, so the
pictures can be redrawn on any machine. Each button picture is written twice:
NAME.png and NAME_grey.png, the greyed version a disabled button shows; and
each again at twice the size as NAME@2x.png, for screens scaled by 2.
"""

import math
import os
import struct
import zlib

SAMPLES = 4  # per pixel and axis, for smooth edges


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(size)] for _ in range(size)]

    def paint(self, inside, color, scale=1.0):
        """Composites color over every pixel by the share of its samples inside
        the shape; the shape is tested in design units (pixels / scale)."""
        r, g, b = (c / 255.0 for c in color[:3])
        a = color[3] / 255.0 if len(color) > 3 else 1.0
        for y in range(self.size):
            for x in range(self.size):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        px = (x + (sx + 0.5) / SAMPLES) / scale
                        py = (y + (sy + 0.5) / SAMPLES) / scale
                        if inside(px, py):
                            hits += 1
                if not hits:
                    continue
                cover = a * hits / (SAMPLES * SAMPLES)
                dr, dg, db, da = self.px[y][x]
                out_a = cover + da * (1 - cover)
                mix = lambda s, d: (s * cover + d * da * (1 - cover)) / out_a
                self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), out_a)

    def greyed(self):
        """The disabled look: no colour, lighter, and a little faded."""
        grey = Canvas(self.size)
        for y in range(self.size):
            for x in range(self.size):
                r, g, b, a = self.px[y][x]
                lum = 0.30 * r + 0.59 * g + 0.11 * b
                v = 0.45 + 0.4 * lum
                grey.px[y][x] = (v, v, v, a * 0.85)
        return grey

    def write_png(self, path):
        rows = b""
        for row in self.px:
            rows += b"\0" + bytes(
                int(round(max(0.0, min(1.0, c)) * 255)) for p in row for c in p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(
                ">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# Shapes: functions of a point that say whether it lies inside.

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def stroke(points, width):
    """A polyline of the given width with round joints."""
    half = width / 2.0

    def near(x, y):
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
            if (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= half * half:
                return True
        return False
    return near


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def star(cx, cy, r_out, r_in, points, turn=0.0):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        angle = turn + math.pi * i / points
        pts.append((cx + r * math.sin(angle), cy - r * math.cos(angle)))
    return polygon(pts)


# The pictures, each drawn on a 16-unit design grid unless said otherwise.

OUTLINE = (64, 48, 32)


def draw_folder(c):
    c.paint(polygon([(0.5, 3), (6, 3), (7.5, 4.5), (15, 4.5), (15, 13.5), (0.5, 13.5)]),
            (120, 84, 0))
    c.paint(polygon([(1.5, 4), (5.6, 4), (7.1, 5.5), (14, 5.5), (14, 12.5), (1.5, 12.5)]),
            (214, 168, 48))
    c.paint(polygon([(3, 7), (15.8, 7), (14, 13.5), (0.5, 13.5)]), (120, 84, 0))
    c.paint(polygon([(3.7, 8), (14.5, 8), (13.2, 12.5), (1.9, 12.5)]), (250, 212, 96))


def draw_wand(c):
    c.paint(stroke([(2.5, 13.5), (10, 6)], 2.6), OUTLINE)
    c.paint(stroke([(2.5, 13.5), (8.3, 7.7)], 1.4), (40, 40, 120))
    c.paint(stroke([(8.4, 7.6), (10, 6)], 1.4), (250, 250, 250))
    c.paint(star(12, 4, 4, 1.4, 4), (150, 110, 0))
    c.paint(star(12, 4, 3, 0.9, 4), (255, 220, 40))
    c.paint(star(5, 3.5, 1.8, 0.6, 4), (230, 170, 0))
    c.paint(star(13.5, 11, 1.6, 0.5, 4), (230, 170, 0))


def draw_sunburst(c):
    c.paint(star(8, 8, 7.8, 3.6, 12), (200, 90, 0))
    c.paint(star(8, 8, 6.8, 3.4, 12, math.pi / 12), (255, 190, 0))
    c.paint(circle(8, 8, 3.6), (200, 60, 0))
    c.paint(circle(8, 8, 2.8), (255, 140, 20))
    c.paint(circle(7.3, 7.3, 1.0), (255, 230, 150))


def draw_block(c):
    """QBSP: the solid brush it turns into a level."""
    top = [(8, 1.5), (14.5, 4.5), (8, 7.5), (1.5, 4.5)]
    left = [(1.5, 4.5), (8, 7.5), (8, 14.5), (1.5, 11.5)]
    right = [(8, 7.5), (14.5, 4.5), (14.5, 11.5), (8, 14.5)]
    c.paint(stroke(top + [top[0]], 1.2), OUTLINE)
    c.paint(stroke([(1.5, 4.5), (1.5, 11.5), (8, 14.5), (14.5, 11.5), (14.5, 4.5)], 1.2), OUTLINE)
    c.paint(polygon(top), (200, 170, 130))
    c.paint(polygon(left), (150, 100, 60))
    c.paint(polygon(right), (110, 70, 40))
    c.paint(stroke([(8, 7.5), (8, 14.5)], 0.6), OUTLINE)


def draw_bulb(c):
    """Light: a lamp."""
    c.paint(circle(8, 6.5, 5.6), (150, 120, 0))
    c.paint(polygon([(5, 9.5), (11, 9.5), (10, 12), (6, 12)]), (150, 120, 0))
    c.paint(circle(8, 6.5, 4.7), (255, 230, 70))
    c.paint(polygon([(5.8, 9), (10.2, 9), (9.4, 11.4), (6.6, 11.4)]), (255, 230, 70))
    c.paint(circle(6.5, 5, 1.4), (255, 255, 210))
    c.paint(rect(5.8, 11.8, 10.2, 14.8), (90, 90, 100))
    c.paint(stroke([(6.2, 13), (9.8, 13)], 0.7), (190, 190, 200))


def draw_eye(c):
    """VIS: what the player can see from where."""
    c.paint(ellipse(8, 8, 7.5, 4.6), OUTLINE)
    c.paint(ellipse(8, 8, 6.6, 3.8), (250, 250, 250))
    c.paint(lambda x, y: circle(8, 8, 3.3)(x, y) and ellipse(8, 8, 6.6, 3.8)(x, y),
            (30, 110, 190))
    c.paint(circle(8, 8, 1.5), (10, 10, 20))
    c.paint(circle(7, 7, 0.7), (255, 255, 255))


def draw_abort(c):
    c.paint(circle(8, 8, 7.4), (110, 0, 0))
    c.paint(circle(8, 8, 6.5), (215, 30, 30))
    c.paint(circle(7, 6.8, 3.6), (235, 90, 80))
    c.paint(circle(8, 8, 5.2), (215, 30, 30))
    c.paint(stroke([(5.2, 5.2), (10.8, 10.8)], 2.2), (255, 255, 255))
    c.paint(stroke([(10.8, 5.2), (5.2, 10.8)], 2.2), (255, 255, 255))


def draw_tick(c):
    """The completion mark: a red tick on a light grey square."""
    c.paint(rect(0, 0, 16, 16), (150, 150, 150))
    c.paint(rect(1, 1, 15, 15), (216, 216, 216))
    c.paint(stroke([(3.5, 8.2), (6.6, 11.5), (12.6, 4)], 2.6), (120, 0, 0))
    c.paint(stroke([(3.5, 8.2), (6.6, 11.5), (12.6, 4)], 1.6), (220, 20, 20))


def draw_emblem(c):
    """The game button's face: a dark red flame in a ring, 38 units."""
    dark = (120, 0, 0)
    deep = (80, 0, 0)
    c.paint(ring(19, 19, 17.5, 14.5), deep)
    c.paint(ring(19, 19, 16.8, 15.2), dark)
    c.paint(union(circle(19, 24, 8), polygon([(11.2, 23), (14, 15), (17, 10), (19, 4),
                                              (21, 10), (24, 15), (26.8, 23)])), deep)
    c.paint(union(circle(19, 24, 7), polygon([(12.4, 23), (15, 15.5), (17.8, 11), (19, 7),
                                              (20.2, 11), (23, 15.5), (25.6, 23)])), dark)
    c.paint(union(circle(19, 26, 4), polygon([(15.1, 25.5), (17, 19), (19, 14), (21, 19),
                                              (22.9, 25.5)])), (165, 20, 20))
    c.paint(rect(7, 32, 31, 33.6), deep)


def draw_kiln(c):
    """The program icon: a brick kiln with a fire in its mouth (16 units)."""
    c.paint(polygon([(1, 15), (1, 8), (3, 4.5), (8, 2), (13, 4.5), (15, 8), (15, 15)]),
            (90, 30, 10))
    c.paint(polygon([(2, 14.2), (2, 8.2), (3.8, 5.2), (8, 3), (12.2, 5.2), (14, 8.2),
                     (14, 14.2)]), (190, 80, 40))
    for y in (6.5, 9, 11.5):
        c.paint(stroke([(2, y), (14, y)], 0.5), (120, 45, 20))
    c.paint(rect(6.8, 0.5, 9.2, 3), (90, 30, 10))
    mouth = union(circle(8, 11.5, 3.2), rect(4.8, 11.5, 11.2, 15))
    c.paint(mouth, (30, 10, 5))
    c.paint(union(circle(8, 13, 2.2), polygon([(5.9, 12.8), (8, 9), (10.1, 12.8)])),
            (255, 140, 0))
    c.paint(union(circle(8, 13.6, 1.2), polygon([(6.9, 13.4), (8, 11), (9.1, 13.4)])),
            (255, 230, 90))


BUTTONS = {
    "folder": draw_folder,
    "wand": draw_wand,
    "sunburst": draw_sunburst,
    "stage_qbsp": draw_block,
    "stage_light": draw_bulb,
    "stage_vis": draw_eye,
    "abort": draw_abort,
}


def render(draw, size, design):
    canvas = Canvas(size)
    scale = size / design
    # Each shape is tested in design units; wrap paint so draw() stays unaware.
    plain = canvas.paint
    canvas.paint = lambda inside, color: plain(inside, color, scale)
    draw(canvas)
    canvas.paint = plain
    return canvas


# Each picture is drawn for both densities: NAME.png at its design size and
# NAME@2x.png at twice that, from the same shapes, which Qt picks on a screen
# scaled by 2.
DENSITIES = ((1, ""), (2, "@2x"))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mainwindow")
    os.makedirs(out, exist_ok=True)
    for factor, suffix in DENSITIES:
        for name, draw in BUTTONS.items():
            canvas = render(draw, 16 * factor, 16)
            canvas.write_png(os.path.join(out, name + suffix + ".png"))
            canvas.greyed().write_png(os.path.join(out, name + "_grey" + suffix + ".png"))
        render(draw_tick, 16 * factor, 16).write_png(os.path.join(out, "tick" + suffix + ".png"))
        emblem = render(draw_emblem, 38 * factor, 38)
        emblem.write_png(os.path.join(out, "emblem" + suffix + ".png"))
        emblem.greyed().write_png(os.path.join(out, "emblem_grey" + suffix + ".png"))
    for size in (16, 32, 48):
        render(draw_kiln, size, 16).write_png(os.path.join(out, "kilnmark%d.png" % size))


if __name__ == "__main__":
    main()
