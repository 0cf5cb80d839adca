#!/usr/bin/env python3
"""Draws the program's icon (PNG, at the desktop icon theme's usual sizes from 16 to 256 pixels) and the "ABOUTFINGER" hand cursor (.cur).

A development tool, not part of the build: the files it writes are committed. It needs nothing but
Python's standard library. Run it from anywhere: python3 resources/make-resources.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------------------------------------- PNG

def write_png(path, width, height, rgba_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# --------------------------------------------------------------------------------------------- icon
# Shapes are signed distance functions in a unit square (0..1, y down); each pixel is sampled 4 x 4
# times, so edges are smooth at every size.

def rounded_box(px, py, cx, cy, hw, hh, r):
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def segment(px, py, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) - r


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


TOP_BLUE = (58, 120, 230)
BOTTOM_BLUE = (22, 58, 150)
WHITE = (255, 255, 255)
PALE = (214, 226, 250)
GREEN = (46, 184, 92)
ROWS = (0.30, 0.52, 0.74)  # three answer lines; the middle one is ticked


def icon_sample(x, y):
    """Colour and coverage (0 or 1) of one sample point."""
    if rounded_box(x, y, 0.5, 0.5, 0.46, 0.46, 0.12) > 0:
        return (0, 0, 0), 0.0
    colour = lerp(TOP_BLUE, BOTTOM_BLUE, y)
    for i, row in enumerate(ROWS):
        ticked = i == 1
        if circle(x, y, 0.25, row, 0.085) <= 0:
            colour = GREEN if ticked else WHITE
            if not ticked and circle(x, y, 0.25, row, 0.05) <= 0:
                colour = lerp(TOP_BLUE, BOTTOM_BLUE, y)
        if rounded_box(x, y, 0.60, row, 0.22, 0.035, 0.035) <= 0:
            colour = WHITE if ticked else PALE
        if ticked and (segment(x, y, 0.205, row, 0.24, row + 0.04, 0.018) <= 0
                       or segment(x, y, 0.24, row + 0.04, 0.30, row - 0.045, 0.018) <= 0):
            colour = WHITE
    return colour, 1.0


def draw_icon(size):
    n = 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(n):
                for sx in range(n):
                    colour, cover = icon_sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    r += colour[0] * cover
                    g += colour[1] * cover
                    b += colour[2] * cover
                    a += cover
            if a > 0:
                row += [round(r / a), round(g / a), round(b / a), round(255 * a / (n * n))]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return rows


# ------------------------------------------------------------------------------------------- cursor
# '#' black, 'o' white, ' ' transparent. The fingertip's top left pixel is the hot spot (5, 0).

HAND = [
    "     ##",
    "    #oo#",
    "    #oo#",
    "    #oo#",
    "    #oo#",
    "    #oo###",
    "    #oo#oo###",
    "    #oo#oo#oo###",
    "    #oo#oo#oo#oo#",
    " ## #oo#oo#oo#oo#",
    "#oo##oo#oo#oo#oo#",
    "#ooo#oooooooooooo#",
    " #oo#oooooooooooo#",
    " #ooooooooooooooo#",
    "  #ooooooooooooo#",
    "  #ooooooooooooo#",
    "   #ooooooooooo#",
    "   #ooooooooooo#",
    "    #ooooooooo#",
    "    #ooooooooo#",
    "    ###########",
]
HOT_SPOT = (5, 0)


def cursor_file(art, hot_spot):
    """A one-picture, 32 x 32, 1-bit .cur file: colour rows, then the transparency mask, bottom-up."""
    size = 32
    grid = [(line + " " * size)[:size] for line in art] + [" " * size] * (size - len(art))

    def rows(bit_of):
        data = b""
        for line in reversed(grid):
            value = 0
            for ch in line:
                value = (value << 1) | bit_of(ch)
            data += struct.pack(">I", value)
        return data

    colour = rows(lambda ch: 1 if ch == "o" else 0)  # index 1 is white
    mask = rows(lambda ch: 1 if ch == " " else 0)    # 1 lets the screen through
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, len(colour) + len(mask), 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    picture = header + palette + colour + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 2, 0, hot_spot[0], hot_spot[1], len(picture), 6 + 16)
    return directory + entry + picture


# The hicolor theme's usual sizes; the package installs each (cmake/Install.cmake lists the same).
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def main():
    os.makedirs(os.path.join(HERE, "icons"), exist_ok=True)
    os.makedirs(os.path.join(HERE, "cursors"), exist_ok=True)
    for size in ICON_SIZES:
        write_png(os.path.join(HERE, "icons", "marvoke-zeb-%d.png" % size), size, size, draw_icon(size))
    with open(os.path.join(HERE, "cursors", "aboutfinger.cur"), "wb") as f:
        f.write(cursor_file(HAND, HOT_SPOT))


if __name__ == "__main__":
    main()
