#!/usr/bin/env python3
"""Draws Portlotse's own logo and program icon.

logo.jpg: 220 x 58, baseline JFIF, 4:2:0, one interleaved scan (cjpeg's
defaults, from libjpeg-turbo-progs). icon.png: 64 x 64, 16-colour palette.
The outputs are committed; run this only to change the drawing.
"""
import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# 5 x 7 capitals, one string per row.
GLYPHS = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "C": [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    "-": ["     ", "     ", "     ", " ### ", "     ", "     ", "     "],
    " ": ["     "] * 7,
}

WHITE = (255, 255, 255)
RED = (200, 16, 32)
NAVY = (20, 40, 110)
SKY = (120, 170, 220)
YELLOW = (250, 200, 40)


class Canvas:
    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def dot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def box(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.dot(x, y, colour)

    def disc(self, cx, cy, r, colour, inner=0):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if inner * inner <= d <= r * r:
                    self.dot(x, y, colour)

    def text(self, x, y, words, scale, colour, spacing=1):
        for ch in words:
            for row, bits in enumerate(GLYPHS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "#":
                        self.box(x + col * scale, y + row * scale,
                                 x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += (5 + spacing) * scale

    def ppm(self):
        data = bytearray(b"P6\n%d %d\n255\n" % (self.width, self.height))
        for row in self.pixels:
            for r, g, b in row:
                data += bytes((r, g, b))
        return bytes(data)


def pilot_wheel(canvas, cx, cy, r, rim, hub):
    """A ship's wheel: rim, eight spokes with handles, hub."""
    canvas.disc(cx, cy, r, rim, inner=r - 3)
    directions = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
    for dx, dy in directions:
        length = r + 4 if dx == 0 or dy == 0 else int((r + 4) * 0.71)
        for t in range(length + 1):
            canvas.box(cx + dx * t - 1, cy + dy * t - 1, cx + dx * t + 1, cy + dy * t + 1, rim)
        canvas.disc(cx + dx * length, cy + dy * length, 2, rim)
    canvas.disc(cx, cy, 5, hub)
    canvas.disc(cx, cy, 2, WHITE)


def logo():
    c = Canvas(220, 58, WHITE)
    pilot_wheel(c, 28, 29, 18, NAVY, RED)
    c.text(60, 8, "PORTLOTSE", 3, RED)
    c.box(60, 34, 217, 36, NAVY)
    c.text(60, 41, "MESSTECHNIK-WERKSTATT", 1, NAVY)
    return c


def icon():
    c = Canvas(64, 64, WHITE)
    c.box(0, 0, 64, 64, SKY)
    c.box(0, 44, 64, 64, NAVY)
    pilot_wheel(c, 32, 28, 18, RED, YELLOW)
    # A serial plug below the wheel: the thing the tool is about.
    c.box(20, 50, 44, 60, (200, 200, 200))
    for x in range(23, 42, 4):
        c.box(x, 53, x + 2, 55, (0, 0, 0))
    for x in range(25, 40, 4):
        c.box(x, 56, x + 2, 58, (0, 0, 0))
    return c


def png_16_colours(canvas):
    palette = []
    for row in canvas.pixels:
        for colour in row:
            if colour not in palette:
                palette.append(colour)
    if len(palette) > 16:
        raise SystemExit("the icon uses %d colours, more than 16" % len(palette))
    while len(palette) < 16:
        palette.append((0, 0, 0))
    raw = bytearray()
    for row in canvas.pixels:
        raw.append(0)
        indices = [palette.index(colour) for colour in row]
        for i in range(0, len(indices), 2):
            raw.append(indices[i] << 4 | indices[i + 1])

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 4, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"PLTE", b"".join(bytes(c) for c in palette))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    with tempfile.NamedTemporaryFile(suffix=".ppm") as ppm:
        ppm.write(logo().ppm())
        ppm.flush()
        subprocess.run(["cjpeg", "-quality", "92", "-baseline", "-sample", "2x2,1x1,1x1",
                        "-outfile", os.path.join(HERE, "logo.jpg"), ppm.name], check=True)
    with open(os.path.join(HERE, "icon.png"), "wb") as out:
        out.write(png_16_colours(icon()))


if __name__ == "__main__":
    main()
