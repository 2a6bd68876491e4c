#!/usr/bin/env python3
"""Draws the window icon and writes it as a multi-size Windows icon file.

The mark: a signal trace stepping across a dark rounded tile, in the window's accent
colour, with one sample point picked out. Only the Python standard library is used, so
the icon can be redrawn on any machine:

    python3 tools/make_icon.py assets/tolvane_can.ico

Sizes up to 64 pixels are stored as 32-bit bitmaps with alpha, which every reader of the
format takes; 128 and 256 pixels as PNG, as Windows itself stores its large icons.
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
PNG_FROM = 128
SAMPLES = 4  # sub-pixel samples per axis for smooth edges

TILE = (0x0A, 0x10, 0x20)
RIM = (0x26, 0x39, 0x54)
TRACE = (0x38, 0xBD, 0xF8)
POINT = (0x34, 0xD3, 0x99)

# The trace in unit coordinates (0..1, y downwards): a CAN signal stepping up and down.
TRACE_POINTS = [(0.16, 0.66), (0.34, 0.66), (0.34, 0.36), (0.52, 0.36), (0.52, 0.58),
                (0.68, 0.58), (0.68, 0.30), (0.84, 0.30)]
POINT_CENTRE = (0.68, 0.30)


def rounded_square_distance(x, y, half, radius):
    """Signed distance from the point to a square centred at 0.5, 0.5."""
    qx = abs(x - 0.5) - (half - radius)
    qy = abs(y - 0.5) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def trace_distance(x, y):
    return min(segment_distance(x, y, a, b) for a, b in zip(TRACE_POINTS, TRACE_POINTS[1:]))


def shade(x, y, size):
    """Colour and alpha at a point; strokes keep at least about one pixel at small sizes."""
    if rounded_square_distance(x, y, 0.47, 0.16) > 0:
        return None
    stroke = max(0.075, 1.3 / size)
    if math.hypot(x - POINT_CENTRE[0], y - POINT_CENTRE[1]) < stroke * 1.2:
        return POINT
    if trace_distance(x, y) < stroke / 2:
        return TRACE
    if rounded_square_distance(x, y, 0.47, 0.16) > -max(0.02, 1.0 / size):
        return RIM
    return TILE


def draw(size):
    """Rows of straight (not premultiplied) RGBA pixels, top row first."""
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = shade((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size, size)
                    if colour:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            row += bytes((r // a, g // a, b // a, a * 255 // (SAMPLES * SAMPLES))) if a else bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def bitmap(size, rows):
    """A device-independent bitmap as icons hold it: doubled height, bottom-up BGRA, then the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(rows):
        bgra = bytearray(row)
        bgra[0::4], bgra[2::4] = row[2::4], row[0::4]
        colour += bgra
    mask_stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            if row[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def icon(sizes):
    images = [png(s, draw(s)) if s >= PNG_FROM else bitmap(s, draw(s)) for s in sizes]
    directory = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, image in zip(sizes, images):
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as out:
        out.write(icon(SIZES))


if __name__ == "__main__":
    main()
