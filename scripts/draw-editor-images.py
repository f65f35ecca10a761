#!/usr/bin/env python3
"""Draws the label editor's tool, popup and pointer images into
Resources/images as PNG files (black ink on transparency, antialiased by
supersampling). Run it again after changing a picture; the PNGs are kept in
the tree so that the build needs no drawing tools."""

import math
import os
import struct
import sys
import zlib

SAMPLES = 4


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    cx, cy = ax + t * dx, ay + t * dy
    return math.hypot(px - cx, py - cy)


def in_polygon(px, py, points):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


class Picture:
    def __init__(self, size):
        self.size = size
        self.shapes = []  # (test(x, y) -> bool, grey level 0..255)

    def line(self, ax, ay, bx, by, width=1.5, grey=0):
        self.shapes.append((lambda x, y: segment_distance(x, y, ax, ay, bx, by) <= width / 2, grey))

    def polyline(self, points, width=1.5, grey=0):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], width, grey)

    def polygon(self, points, grey=0):
        self.shapes.append((lambda x, y: in_polygon(x, y, points), grey))

    def frame(self, left, top, right, bottom, width=1.5, grey=0, radius=0.0):
        cx, cy = (left + right) / 2, (top + bottom) / 2
        hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius

        def test(x, y):
            # The signed distance to the (rounded) rectangle's outline.
            qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
            d = math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
            return abs(d) <= width / 2
        self.shapes.append((test, grey))

    def fill(self, left, top, right, bottom, grey=0):
        self.shapes.append((lambda x, y: left <= x <= right and top <= y <= bottom, grey))

    def ellipse(self, cx, cy, rx, ry, width=1.5, grey=0):
        def test(x, y):
            # Distance approximated on the normalised radius.
            r = math.hypot((x - cx) / rx, (y - cy) / ry)
            return abs(r - 1.0) * min(rx, ry) <= width / 2
        self.shapes.append((test, grey))

    def pixels(self):
        rows = []
        for py in range(self.size):
            row = bytearray()
            for px in range(self.size):
                cover = 0
                grey_sum = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        x = px + (sx + 0.5) / SAMPLES
                        y = py + (sy + 0.5) / SAMPLES
                        for test, grey in reversed(self.shapes):
                            if test(x, y):
                                cover += 1
                                grey_sum += grey
                                break
                alpha = cover * 255 // (SAMPLES * SAMPLES)
                grey = grey_sum // cover if cover else 0
                row += bytes((grey, grey, grey, alpha))
            rows.append(bytes(row))
        return rows

    def write(self, path):
        raw = b"".join(b"\0" + r for r in self.pixels())

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                      + chunk(b"IEND", b""))


def letter_a(p, left, top, width, height, stroke=1.6):
    """A capital A of strokes."""
    apex = (left + width / 2, top)
    p.polyline([(left, top + height), apex, (left + width, top + height)], stroke)
    p.line(left + width * 0.22, top + height * 0.62, left + width * 0.78, top + height * 0.62, stroke)


def tools():
    out = {}
    p = Picture(16)  # the arrow: selection
    p.polygon([(4, 1.5), (4, 13.5), (7, 10.5), (9.2, 15), (11, 14.2), (8.8, 9.8), (12.5, 9.8)])
    out["lte_tool_0"] = p
    p = Picture(16)  # info field: a field box with a placeholder mark
    p.frame(1.5, 4.5, 14.5, 11.5, 1.2)
    p.polyline([(6, 6), (4, 8), (6, 10)], 1.2)
    p.polyline([(10, 6), (12, 8), (10, 10)], 1.2)
    out["lte_tool_1"] = p
    p = Picture(16)  # text
    letter_a(p, 3, 2, 10, 12, 1.8)
    out["lte_tool_2"] = p
    p = Picture(16)  # any line
    p.line(2.5, 13.5, 13.5, 2.5, 1.5)
    out["lte_tool_3"] = p
    p = Picture(16)  # horizontal and vertical lines
    p.line(2, 8, 14, 8, 1.5)
    p.line(8, 2, 8, 14, 1.5)
    out["lte_tool_4"] = p
    p = Picture(16)  # rectangle
    p.frame(2.5, 3.5, 13.5, 12.5, 1.5)
    out["lte_tool_5"] = p
    p = Picture(16)  # rounded rectangle
    p.frame(2.5, 3.5, 13.5, 12.5, 1.5, radius=3.0)
    out["lte_tool_6"] = p
    p = Picture(16)  # oval
    p.ellipse(8, 8, 5.8, 4.6, 1.5)
    out["lte_tool_7"] = p
    return out


def popups():
    out = {}
    p = Picture(32)  # font and style: a large and a small A
    letter_a(p, 4, 6, 14, 20, 2.2)
    letter_a(p, 19, 14, 9, 12, 1.6)
    out["lte_font_style_menu"] = p
    p = Picture(32)  # arrangement: two overlapping sheets, the front one white
    p.fill(5, 5, 19, 19, 120)
    p.frame(5, 5, 19, 19, 1.5)
    p.fill(12, 12, 27, 27, 255)
    p.frame(12, 12, 27, 27, 1.5)
    out["lte_rearrange_menu"] = p
    return out


def pointers():
    out = {}
    p = Picture(16)
    p.polygon([(12, 3), (12, 13), (4, 8)])
    out["lte_left_arrow_pointer"] = p
    p = Picture(16)
    p.polygon([(4, 3), (4, 13), (12, 8)])
    out["lte_right_arrow_pointer"] = p
    p = Picture(16)
    p.polygon([(3, 12), (13, 12), (8, 4)])
    out["lte_up_arrow_pointer"] = p
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "Resources",
                                                                    "images")
    for group in (tools(), popups(), pointers()):
        for name, picture in group.items():
            picture.write(os.path.join(folder, name + ".png"))


if __name__ == "__main__":
    main()
