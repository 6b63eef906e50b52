#!/usr/bin/env python3
"""Draws the home-screen icons of the browser build: the game's red apple on its dark background.

Writes icon-192.png and icon-512.png (a rounded tile, shown as it is) and icon-maskable-512.png
(the background to every edge and the apple inside the middle 80%, for launchers that cut the icon
to their own shape) into the given folder. Plain Python: shapes as distance functions, edges
smoothed over one pixel, PNG written with zlib.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

BACKGROUND = (0x20, 0x23, 0x2B)  # the page's background and theme colour
RED_LIGHT = (0xF0, 0x3A, 0x2E)
RED_DARK = (0x8E, 0x0E, 0x10)
STEM = (0x6B, 0x3B, 0x1A)
LEAF = (0x4C, 0xC2, 0x3A)
LEAF_VEIN = (0x2E, 0x8A, 0x22)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def coverage(distance, pixel):
    """How much of a pixel a shape covers, from the signed distance (negative inside) in units."""
    return min(1.0, max(0.0, 0.5 - distance / pixel))


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def segment(x, y, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) - r


def ellipse(x, y, cx, cy, a, b, angle):
    c, s = math.cos(angle), math.sin(angle)
    u, v = (x - cx) * c + (y - cy) * s, -(x - cx) * s + (y - cy) * c
    # Distance scaled by the smaller axis: exact enough for a one-pixel edge.
    return (math.hypot(u / a, v / b) - 1.0) * min(a, b)


def rounded_square(x, y, half, radius):
    qx, qy = abs(x - 0.5) - half + radius, abs(y - 0.5) - half + radius
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius


def apple_pixel(x, y, pixel):
    """The apple's colour and coverage at (x, y) in the unit square the apple fills."""
    body = min(circle(x, y, 0.40, 0.58, 0.27), circle(x, y, 0.60, 0.58, 0.27))
    body = max(body, -circle(x, y, 0.50, 0.27, 0.075))  # the dip the stem grows from
    body = max(body, -circle(x, y, 0.50, 0.895, 0.035))  # and the one at the bottom
    layers = []
    a = coverage(body, pixel)
    if a > 0:
        shade = min(1.0, math.hypot(x - 0.38, y - 0.47) / 0.42)
        colour = mix(RED_LIGHT, RED_DARK, shade ** 1.4)
        shine = coverage(ellipse(x, y, 0.36, 0.45, 0.075, 0.045, -0.7), pixel)
        colour = mix(colour, (255, 240, 235), 0.55 * shine)
        layers.append((colour, a))
    stem = coverage(segment(x, y, 0.50, 0.34, 0.535, 0.17, 0.022), pixel)
    if stem > 0:
        layers.append((STEM, stem))
    leaf_d = ellipse(x, y, 0.655, 0.215, 0.115, 0.048, -0.45)
    leaf = coverage(leaf_d, pixel)
    if leaf > 0:
        vein = coverage(segment(x, y, 0.56, 0.26, 0.75, 0.17, 0.006), pixel)
        layers.append((mix(LEAF, LEAF_VEIN, vein), leaf))
    return layers


def draw(size, maskable):
    rows = []
    pixel = 1.0 / size
    # The apple's square within the icon: inside the maskable safe circle (radius 40%) or larger.
    scale = 0.62 if maskable else 0.78
    offset = (1.0 - scale) / 2
    for j in range(size):
        row = bytearray([0])  # PNG filter: none
        y = (j + 0.5) * pixel
        for i in range(size):
            x = (i + 0.5) * pixel
            if maskable:
                colour, alpha = BACKGROUND, 1.0
            else:
                alpha = coverage(rounded_square(x, y, 0.5 - pixel, 0.19), pixel)
                colour = BACKGROUND
            if alpha > 0:
                for layer, a in apple_pixel((x - offset) / scale, (y - offset) / scale, pixel / scale):
                    colour = mix(colour, layer, a)
            row += bytes([round(colour[0]), round(colour[1]), round(colour[2]), round(alpha * 255)])
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def png(width, height, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: icons.py FOLDER")
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, size, maskable in (("icon-192.png", 192, False), ("icon-512.png", 512, False),
                                 ("icon-maskable-512.png", 512, True)):
        (out / name).write_bytes(draw(size, maskable))


if __name__ == "__main__":
    main()
