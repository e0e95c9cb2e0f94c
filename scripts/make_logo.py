#!/usr/bin/env python3
"""Draws the program's logo: its name in block letters under a ring, 256 x 256.

Writes two PNGs without extension, as the renderer's resources read them: the picture
(BM_LUMAVISO_LOGO, RGB) and its alpha map (BM_LUMAVISO_LOGO_ALPHAMAP, grey) into
resources/logo, where they are checked in; run again only to change the drawing."""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 256
# 5 x 7 letters of our own, one string per row ('#' set).
GLYPHS = {
    "l": ["##...", ".#...", ".#...", ".#...", ".#...", ".#...", "###.."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "m": [".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
}
TEXT = "lumaVISO"


def alpha_map():
    a = [[0] * SIZE for _ in range(SIZE)]
    # The ring: centre (128, 92), radius 60, 10 pixels wide, edges softened by a pixel.
    for y in range(SIZE):
        for x in range(SIZE):
            d = abs(math.hypot(x + 0.5 - 128, y + 0.5 - 92) - 60)
            a[y][x] = max(0, min(255, int((6 - d) * 255)))
    # The name below it: 8 letters of 5 columns, 1 apart, at 5 pixels per cell.
    cell, gap = 5, 1
    width = len(TEXT) * (5 + gap) * cell - gap * cell
    x0, y0 = (SIZE - width) // 2, 176
    for i, ch in enumerate(TEXT):
        for row, bits in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(bits):
                if bit != "#":
                    continue
                for dy in range(cell):
                    for dx in range(cell):
                        a[y0 + row * cell + dy][x0 + (i * (5 + gap) + col) * cell + dx] = 255
    return a


def picture():
    # A light blue to violet fall from top to bottom.
    rows = []
    for y in range(SIZE):
        t = y / (SIZE - 1)
        rows.append([(int(80 + 100 * t), int(200 - 120 * t), 255)] * SIZE)
    return rows


def png(path, width, height, colour, rows):
    raw = b"".join(b"\0" + bytes(v for px in row for v in (px if colour else (px,))) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2 if colour else 0, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                     chunk(b"IEND", b""))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "logo"
    out.mkdir(parents=True, exist_ok=True)
    png(out / "BM_LUMAVISO_LOGO", SIZE, SIZE, True, picture())
    png(out / "BM_LUMAVISO_LOGO_ALPHAMAP", SIZE, SIZE, False, alpha_map())


if __name__ == "__main__":
    main()
