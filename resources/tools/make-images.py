#!/usr/bin/env python3
"""Draw Morvane's bitmap resources: the two speed-button glyphs and the icon.

Standard library only; the BMP and ICO bytes are written by hand so the
output is reproducible on any machine. Run from anywhere:
    python3 resources/tools/make-images.py
"""

import math
import os
import struct

# The 16-colour VGA palette, in index order, as (R, G, B).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, OLIVE, GREY, SILVER = 0, 1, 3, 8, 7
RED, YELLOW, WHITE = 9, 11, 15

GLYPH = 16  # speed-button glyph cell, pixels

# Hand-drawn at 16 x 16: geometry cannot place serifs and the thin/thick
# strokes of a Times-style A cleanly at this size.
LETTER_A = """
................
................
.......#........
.......##.......
......###.......
......#.##......
.....#..##......
.....#...##.....
....#....##.....
....#######.....
...#......##....
...#......##....
..##.......##...
.####....#####..
................
................
"""

QUESTION = """
................
................
................
................
......####......
.....##..##.....
.....##..##.....
.........##.....
........##......
.......##.......
.......##.......
................
.......##.......
.......##.......
................
................
"""

# The 16 x 16 icon, hand-placed: the geometric trefoil turns into a blob at
# this size. "." is transparent, "#" the black disc, "Y" a yellow blade.
SMALL_ICON = """
......####......
....###YY###....
...###YYYY###...
..####YYYY####..
.#####YYYY#####.
.#####YYYY#####.
#######YY#######
######YYYY######
#YYYYYYYYYYYYYY#
#YYYYYY##YYYYYY#
.#YYYY####YYYY#.
.##YY######YY##.
..############..
...##########...
....########....
......####......
"""


def parse_icon_art(art):
    colours = {".": None, "#": BLACK, "Y": YELLOW}
    rows = art.strip("\n").split("\n")
    assert len(rows) == 16 and all(len(r) == 16 for r in rows), art
    return [[colours[ch] for ch in row] for row in rows]


def parse_art(art):
    rows = [line for line in art.strip("\n").split("\n")]
    assert len(rows) == GLYPH and all(len(r) == GLYPH for r in rows), art
    return [[ch == "#" for ch in row] for row in rows]


def blank(width, height, colour):
    return [[colour] * width for _ in range(height)]


def stamp(image, mask, colour, dx=0, dy=0):
    """Paint colour wherever mask is set, shifted by (dx, dy), clipped."""
    for y, row in enumerate(mask):
        for x, on in enumerate(row):
            tx, ty = x + dx, y + dy
            if on and 0 <= ty < len(image) and 0 <= tx < len(image[0]):
                image[ty][tx] = colour


def disc_masks(size, radius, ring):
    """Pixel-centre tests give a symmetric disc; ring is the outline width."""
    centre = (size - 1) / 2
    fill, edge = [], []
    for y in range(size):
        frow, erow = [], []
        for x in range(size):
            d = math.hypot(x - centre, y - centre)
            frow.append(d <= radius - ring)
            erow.append(radius - ring < d <= radius)
        fill.append(frow)
        edge.append(erow)
    return fill, edge


def glyph_pair(normal, disabled):
    """Join two 16 x 16 cells side by side, as a speed button expects."""
    return [a + b for a, b in zip(normal, disabled)]


def letter_glyph():
    a = parse_art(LETTER_A)
    normal = blank(GLYPH, GLYPH, OLIVE)
    stamp(normal, a, BLACK)
    # Disabled look as Windows draws it: white highlight one pixel down-right,
    # grey shape on top.
    disabled = blank(GLYPH, GLYPH, OLIVE)
    stamp(disabled, a, WHITE, 1, 1)
    stamp(disabled, a, GREY)
    return glyph_pair(normal, disabled)


def help_glyph():
    q = parse_art(QUESTION)
    fill, edge = disc_masks(GLYPH, 7.4, 1.0)
    normal = blank(GLYPH, GLYPH, OLIVE)
    stamp(normal, fill, YELLOW)
    stamp(normal, edge, BLACK)
    stamp(normal, q, RED)
    disabled = blank(GLYPH, GLYPH, OLIVE)
    stamp(disabled, edge, GREY)
    stamp(disabled, q, GREY)
    return glyph_pair(normal, disabled)


def trefoil(size):
    """Yellow three-bladed trefoil on a black disc; None marks transparent."""
    centre = (size - 1) / 2
    r = size / 2
    hub = 0.2 * r
    image = []
    for y in range(size):
        row = []
        for x in range(size):
            px, py = x - centre, centre - y
            d = math.hypot(px, py)
            if d > r - 0.3:
                row.append(None)
                continue
            row.append(YELLOW if d <= hub or in_blade(px, py, r) else BLACK)
        image.append(row)
    return image


def in_blade(px, py, r):
    """Each blade is an ellipse pointing out from the hub, 120 degrees apart."""
    for k in range(3):
        ang = math.radians(90 + 120 * k)
        along = px * math.cos(ang) + py * math.sin(ang)
        across = -px * math.sin(ang) + py * math.cos(ang)
        centre, half_len, half_wid = 0.5 * r, 0.4 * r, 0.27 * r
        if ((along - centre) / half_len) ** 2 + (across / half_wid) ** 2 <= 1:
            return True
    return False


def palette_bytes():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)


def row_stride(width, bpp):
    return ((width * bpp + 31) // 32) * 4


def pack_4bpp(image):
    """Bottom-up 4-bit rows, each padded to a 4-byte boundary."""
    width = len(image[0])
    stride = row_stride(width, 4)
    out = bytearray()
    for row in reversed(image):
        line = bytearray(stride)
        for x, index in enumerate(row):
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        out += line
    return bytes(out)


def pack_mask(transparent):
    """Bottom-up 1-bit AND mask; a set bit lets the screen show through."""
    width = len(transparent[0])
    stride = row_stride(width, 1)
    out = bytearray()
    for row in reversed(transparent):
        line = bytearray(stride)
        for x, clear in enumerate(row):
            if clear:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def info_header(width, height, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0,
                       image_size, 0, 0, 16, 0)


def bmp_bytes(image):
    bits = pack_4bpp(image)
    header = info_header(len(image[0]), len(image), len(bits))
    offset = 14 + len(header) + 16 * 4
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    return file_header + header + palette_bytes() + bits


def ico_image(image):
    size = len(image)
    xor = pack_4bpp([[BLACK if c is None else c for c in row] for row in image])
    mask = pack_mask([[c is None for c in row] for row in image])
    # An icon's header counts the XOR and AND bitmaps together.
    header = info_header(size, size * 2, len(xor) + len(mask))
    return header + palette_bytes() + xor + mask


def ico_bytes(images):
    blobs = [ico_image(img) for img in images]
    out = struct.pack("<HHH", 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for img, blob in zip(images, blobs):
        size = len(img)
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    images = os.path.join(root, "images")
    os.makedirs(images, exist_ok=True)
    outputs = {
        "SpeedButton1.bmp": bmp_bytes(letter_glyph()),
        "SpeedButton2.bmp": bmp_bytes(help_glyph()),
        "Morvane.ico": ico_bytes([trefoil(32), parse_icon_art(SMALL_ICON)]),
    }
    for name, data in outputs.items():
        with open(os.path.join(images, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
