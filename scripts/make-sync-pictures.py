#!/usr/bin/env python3
"""Draws the plain pictures and icons of the synchronisation window into
resources/sync/ (PNG and GIF, standard library only), with the shapes of
make-dialog-pictures.py. Run again after changing a shape."""
import importlib.util, math, os, struct, sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("dialogpictures", os.path.join(HERE, "make-dialog-pictures.py"))
_pictures = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_pictures)
Canvas, ROOT = _pictures.Canvas, _pictures.ROOT

WHITE = (255, 255, 255, 255)
PINK = (231, 38, 122, 255)
DARK = (40, 40, 50, 255)
CLEAR = (0, 0, 0, 0)


def padlock(name):
    c = Canvas(96, 96)
    c.ring(48, 40, 20, 8, WHITE, gap=(95, 265))
    c.rounded(18, 40, 78, 90, 8, PINK)
    c.circle(48, 60, 7, WHITE)
    c.line(48, 62, 48, 78, 6, WHITE)
    c.save(name)


def power(name, size):
    c = Canvas(size, size)
    s = size / 96
    c.circle(48 * s, 48 * s, 46 * s, DARK)
    c.ring(48 * s, 52 * s, 24 * s, 8 * s, WHITE, gap=(325, 360))
    c.ring(48 * s, 52 * s, 24 * s, 8 * s, CLEAR, gap=(35, 325))
    c.line(48 * s, 18 * s, 48 * s, 48 * s, 8 * s, WHITE)
    c.save(name)


def quit_icon(name):
    c = Canvas(96, 96)
    c.rounded(10, 8, 56, 88, 6, WHITE)
    c.rounded(16, 14, 50, 82, 3, DARK)
    c.line(40, 48, 82, 48, 8, PINK)
    c.triangle([(90, 48), (72, 34), (72, 62)], PINK)
    c.save(name)


def gear(name):
    c = Canvas(96, 96)
    for k in range(8):
        a = math.radians(k * 45)
        c.line(48 + 22 * math.cos(a), 48 + 22 * math.sin(a), 48 + 42 * math.cos(a), 48 + 42 * math.sin(a), 14, WHITE)
    c.circle(48, 48, 30, WHITE)
    c.circle(48, 48, 12, DARK)
    c.save(name)


def cec(name):
    c = Canvas(96, 96)
    c.rounded(6, 14, 90, 70, 6, WHITE)
    c.rounded(12, 20, 84, 64, 3, DARK)
    c.line(34, 86, 62, 86, 6, WHITE)
    c.line(48, 70, 48, 86, 6, WHITE)
    c.ring(40, 42, 10, 5, PINK, gap=(20, 160))
    c.ring(56, 42, 10, 5, PINK, gap=(200, 340))
    c.save(name)


def gif_frame_indices(canvas):
    """Palette indices: 0 transparent, 1..216 a 6x6x6 colour cube."""
    out = bytearray()
    for row in canvas.px:
        for r, g, b, a in row:
            if a < 128:
                out.append(0)
            else:
                out.append(1 + (r * 6 // 256) * 36 + (g * 6 // 256) * 6 + b * 6 // 256)
    return bytes(out)


def lzw_literal(indices):
    """GIF image data of 8-bit indices, every pixel a literal code: a clear
    code every 250 pixels keeps the codes at 9 bits."""
    codes, bits, nbits, data = [], 0, 0, bytearray()
    for i, v in enumerate(indices):
        if i % 250 == 0:
            codes.append(256)
        codes.append(v)
    codes.append(257)
    for code in codes:
        bits |= code << nbits
        nbits += 9
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    blocks = bytearray([8])
    for k in range(0, len(data), 255):
        chunk = data[k:k + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\0")


def loading(name, size=100, frames=12):
    palette = bytearray(b"\0\0\0")
    for r in range(6):
        for g in range(6):
            for b in range(6):
                palette += bytes((r * 51, g * 51, b * 51))
    palette += b"\0" * (768 - len(palette))
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", size, size, 0xF7, 0, 0) + palette)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0"
    for f in range(frames):
        c = Canvas(size, size)
        for k in range(frames):
            age = (f - k) % frames
            shade = 255 - age * 18
            a = math.radians(k * 360 / frames - 90)
            c.circle(size / 2 + size * .36 * math.cos(a), size / 2 + size * .36 * math.sin(a), size * .07,
                     (255, max(40, shade - 140), max(90, shade - 60), 255))
        out += b"\x21\xF9\x04\x09" + struct.pack("<H", 8) + b"\0\0"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        out += lzw_literal(gif_frame_indices(c))
    out += b"\x3B"
    path = os.path.join(ROOT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as fh:
        fh.write(out)


def main():
    padlock("sync/images/cadena.png")
    power("sync/images/powerONOFF.png", 256)
    quit_icon("sync/images/Quit2.png")
    gear("sync/img/Settings.png")
    cec("sync/images/cec.png")
    loading("sync/images/Loading.gif")


if __name__ == "__main__":
    sys.exit(main())
