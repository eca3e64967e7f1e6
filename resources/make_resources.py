#!/usr/bin/env python3
"""Draws Portlotse's own logo and program icon.

logo.jpg: 220 x 58, baseline JFIF, 4:2:0, one interleaved scan (cjpeg's
defaults, from libjpeg-turbo-progs). icon.png: 64 x 64, 16-colour palette;
icon.ico: the same 64 x 64 picture for Windows; icon-48.png, icon-128.png and
icon.svg: the same design for the desktop's icon theme.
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


def pilot_wheel(canvas, cx, cy, r, rim, hub, k=1.0):
    """A ship's wheel: rim, eight spokes with handles, hub; strokes scaled by k."""
    stroke = max(1, round(k))
    canvas.disc(cx, cy, r, rim, inner=r - round(3 * k))
    directions = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
    for dx, dy in directions:
        reach = r + round(4 * k)
        length = reach if dx == 0 or dy == 0 else int(reach * 0.71)
        for t in range(length + 1):
            canvas.box(cx + dx * t - stroke, cy + dy * t - stroke, cx + dx * t + stroke, cy + dy * t + stroke, rim)
        canvas.disc(cx + dx * length, cy + dy * length, round(2 * k), rim)
    canvas.disc(cx, cy, round(5 * k), hub)
    canvas.disc(cx, cy, round(2 * k), WHITE)


def logo():
    c = Canvas(220, 58, WHITE)
    pilot_wheel(c, 28, 29, 18, NAVY, RED)
    c.text(60, 8, "PORTLOTSE", 3, RED)
    c.box(60, 34, 217, 36, NAVY)
    c.text(60, 41, "MESSTECHNIK-WERKSTATT", 1, NAVY)
    return c


GRAY = (200, 200, 200)
BLACK = (0, 0, 0)


def icon_shapes():
    """The icon in a 64-unit square: (kind, colour, numbers), drawn in order."""
    shapes = [("box", SKY, (0, 0, 64, 64)), ("box", NAVY, (0, 44, 64, 64)),
              ("wheel", RED, (32, 28, 18)),
              # A serial plug below the wheel: the thing the tool is about.
              ("box", GRAY, (20, 50, 44, 60))]
    shapes += [("box", BLACK, (x, 53, x + 2, 55)) for x in range(23, 42, 4)]
    shapes += [("box", BLACK, (x, 56, x + 2, 58)) for x in range(25, 40, 4)]
    return shapes


def icon(size=64):
    k = size / 64
    c = Canvas(size, size, WHITE)
    for kind, colour, numbers in icon_shapes():
        if kind == "box":
            c.box(*(round(n * k) for n in numbers), colour)
        else:
            cx, cy, r = numbers
            pilot_wheel(c, round(cx * k), round(cy * k), round(r * k), colour, YELLOW, k)
    return c


def icon_svg():
    """The same design as a scalable picture."""
    def rgb(c):
        return "#%02x%02x%02x" % c
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">']
    for kind, colour, numbers in icon_shapes():
        if kind == "box":
            x0, y0, x1, y1 = numbers
            parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (x0, y0, x1 - x0, y1 - y0, rgb(colour)))
            continue
        cx, cy, r = numbers
        for i in range(8):
            import math
            a = i * math.pi / 4
            ex, ey = cx + (r + 4) * math.cos(a), cy + (r + 4) * math.sin(a)
            parts.append('<line x1="%d" y1="%d" x2="%.1f" y2="%.1f" stroke="%s" stroke-width="2"/>' % (cx, cy, ex, ey, rgb(colour)))
            parts.append('<circle cx="%.1f" cy="%.1f" r="2" fill="%s"/>' % (ex, ey, rgb(colour)))
        parts.append('<circle cx="%d" cy="%d" r="%.1f" fill="none" stroke="%s" stroke-width="3"/>' % (cx, cy, r - 1.5, rgb(colour)))
        parts.append('<circle cx="%d" cy="%d" r="5" fill="%s"/>' % (cx, cy, rgb(YELLOW)))
        parts.append('<circle cx="%d" cy="%d" r="2" fill="%s"/>' % (cx, cy, rgb(WHITE)))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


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


def ico_16_colours(canvas):
    """The icon as a Windows .ico: one 4-bit DIB with its opaque mask."""
    palette = []
    for row in canvas.pixels:
        for colour in row:
            if colour not in palette:
                palette.append(colour)
    while len(palette) < 16:
        palette.append((0, 0, 0))
    w, h = canvas.width, canvas.height
    xor = bytearray()
    for row in reversed(canvas.pixels):  # bottom-up
        indices = [palette.index(colour) for colour in row]
        line = bytearray(indices[i] << 4 | indices[i + 1] for i in range(0, w, 2))
        xor += line + bytes(-len(line) % 4)
    mask_line = (w + 31) // 32 * 4
    mask = bytes(mask_line * h)  # all opaque
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    image = header + colours + bytes(xor) + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w % 256, h % 256, 16, 0, 1, 4, len(image), 22)
    return directory + image


def main():
    with tempfile.NamedTemporaryFile(suffix=".ppm") as ppm:
        ppm.write(logo().ppm())
        ppm.flush()
        subprocess.run(["cjpeg", "-quality", "92", "-baseline", "-sample", "2x2,1x1,1x1",
                        "-outfile", os.path.join(HERE, "logo.jpg"), ppm.name], check=True)
    with open(os.path.join(HERE, "icon.png"), "wb") as out:
        out.write(png_16_colours(icon()))
    for size in (48, 128):
        with open(os.path.join(HERE, "icon-%d.png" % size), "wb") as out:
            out.write(png_16_colours(icon(size)))
    with open(os.path.join(HERE, "icon.ico"), "wb") as out:
        out.write(ico_16_colours(icon()))
    with open(os.path.join(HERE, "icon.svg"), "w") as out:
        out.write(icon_svg())


if __name__ == "__main__":
    main()
