#!/usr/bin/env python3
"""Draws the plain pictures of the message box and the keyboards into
resources/ (PNG, standard library only), and the other pictures and the
short tone that the code names into resources/extras/ (JPEG pictures and the
MP3 tone through ffmpeg). Run again after changing a shape."""
import math, os, struct, subprocess, sys, tempfile, zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def shade(self, inside, colour, ss=3):
        """Paints colour where inside(x, y) holds, antialiased by supersampling."""
        r, g, b, a = colour
        for y in range(self.h):
            row = self.px[y]
            for x in range(self.w):
                hits = sum(inside(x + (i + .5) / ss, y + (j + .5) / ss)
                           for i in range(ss) for j in range(ss))
                if not hits:
                    continue
                cov = hits / (ss * ss) * a / 255
                pr, pg, pb, pa = row[x]
                pa /= 255
                oa = cov + pa * (1 - cov)
                mix = lambda c, p: int((c * cov + p * pa * (1 - cov)) / oa) if oa else 0
                row[x] = (mix(r, pr), mix(g, pg), mix(b, pb), int(oa * 255))

    def circle(self, cx, cy, rad, colour):
        self.shade(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad, colour)

    def ring(self, cx, cy, rad, width, colour, gap=None):
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if abs(d - rad) > width / 2:
                return False
            if gap:
                ang = math.degrees(math.atan2(x - cx, cy - y)) % 360
                return not (gap[0] <= ang <= gap[1])
            return True
        self.shade(inside, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        def inside(x, y):
            dx, dy = x1 - x0, y1 - y0
            t = max(0, min(1, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
            return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= width / 2
        self.shade(inside, colour)

    def rounded(self, x0, y0, x1, y1, rad, colour):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            cx = min(max(x, x0 + rad), x1 - rad)
            cy = min(max(y, y0 + rad), y1 - rad)
            return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad
        self.shade(inside, colour)

    def triangle(self, pts, colour):
        (ax, ay), (bx, by), (cx, cy) = pts
        def side(px, py, qx, qy, x, y):
            return (qx - px) * (y - py) - (qy - py) * (x - px)
        def inside(x, y):
            s = [side(ax, ay, bx, by, x, y), side(bx, by, cx, cy, x, y), side(cx, cy, ax, ay, x, y)]
            return all(v >= 0 for v in s) or all(v <= 0 for v in s)
        self.shade(inside, colour)

    def gradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)
            self.px[y] = [c] * self.w

    def save(self, name):
        self.write_png(os.path.join(ROOT, name))

    def write_png(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.px)
        chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


WHITE = (255, 255, 255, 255)
S = 96


def disc_with(colour, mark, name):
    c = Canvas(S, S)
    c.circle(S / 2, S / 2, S / 2 - 2, colour)
    mark(c)
    c.save(name)


def mark_i(c):
    c.circle(S / 2, S * .27, S * .07, WHITE)
    c.line(S / 2, S * .44, S / 2, S * .76, S * .12, WHITE)


def mark_q(c):
    c.ring(S / 2, S * .38, S * .15, S * .09, WHITE, gap=(200, 270))
    c.line(S / 2, S * .53, S / 2, S * .63, S * .09, WHITE)
    c.circle(S / 2, S * .77, S * .06, WHITE)


def mark_x(c):
    c.line(S * .32, S * .32, S * .68, S * .68, S * .11, WHITE)
    c.line(S * .68, S * .32, S * .32, S * .68, S * .11, WHITE)


def mark_check(c):
    c.line(S * .27, S * .52, S * .43, S * .68, S * .11, WHITE)
    c.line(S * .43, S * .68, S * .74, S * .34, S * .11, WHITE)


def mark_power(c):
    c.ring(S / 2, S * .54, S * .22, S * .09, WHITE, gap=(330, 360))
    c.ring(S / 2, S * .54, S * .22, S * .09, (0, 0, 0, 0), gap=(30, 330))
    c.line(S / 2, S * .22, S / 2, S * .5, S * .09, WHITE)


def main():
    disc_with((30, 110, 220, 255), mark_i, "img/information.png")
    disc_with((240, 140, 20, 255), mark_q, "img/interrogation.png")
    disc_with((200, 30, 30, 255), mark_x, "img/erreur.png")
    disc_with((40, 170, 70, 255), mark_check, "img/valider.png")
    disc_with((200, 40, 40, 255), mark_x, "img/annuler.png")
    disc_with((90, 20, 20, 255), mark_power, "img/icones-mess/Button-poweroff.png")

    c = Canvas(S, S)
    c.triangle([(S / 2, 4), (S - 4, S - 8), (4, S - 8)], (245, 200, 20, 255))
    c.line(S / 2, S * .34, S / 2, S * .64, S * .1, (40, 40, 40, 255))
    c.circle(S / 2, S * .77, S * .06, (40, 40, 40, 255))
    c.save("img/warning.png")

    c = Canvas(S, S)
    c.rounded(4, 4, S - 4, S - 4, 16, (30, 110, 220, 255))
    mark_i(c)
    c.save("img/informationBox.png")

    c = Canvas(240, 96)
    c.rounded(2, 2, 238, 94, 20, (240, 140, 20, 255))
    c.ring(60, 48, 28, 9, WHITE, gap=(60, 120))
    c.triangle([(88, 40), (100, 52), (76, 52)], WHITE)
    c.ring(150, 38, 14, 8, WHITE, gap=(200, 270))
    c.line(150, 52, 150, 60, 8, WHITE)
    c.circle(150, 72, 5, WHITE)
    c.save("img/interrogationUpdate.png")

    for name, dot in (("img/AdminStart.png", (40, 170, 70, 255)), ("img/EnableFilter.png", (30, 110, 220, 255))):
        c = Canvas(160, 120)
        c.rounded(6, 6, 154, 100, 8, (60, 60, 70, 255))
        c.rounded(14, 14, 146, 92, 4, (200, 220, 240, 255))
        c.line(60, 112, 100, 112, 8, (60, 60, 70, 255))
        c.circle(80, 53, 22, dot)
        c.save(name)

    c = Canvas(64, 32)
    c.gradient((255, 150, 200), (200, 50, 120))
    c.save("images/MessagePink.png")
    c = Canvas(64, 32)
    c.gradient((40, 90, 160), (10, 30, 70))
    c.save("images/MessageBlue.png")

    for name, slash in (("images/PasswordON.png", False), ("images/PasswordOFF.png", True)):
        c = Canvas(64, 64)
        c.shade(lambda x, y: ((x - 32) / 28) ** 2 + ((y - 32) / 16) ** 2 <= 1, WHITE)
        c.circle(32, 32, 10, (30, 60, 120, 255))
        if slash:
            c.line(10, 54, 54, 10, 6, (220, 40, 40, 255))
        c.save(name)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


def save_jpeg(canvas, name):
    """JPEG through ffmpeg, from the canvas saved as PNG first."""
    path = os.path.join(ROOT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "picture.png")
        canvas.write_png(png)
        ffmpeg("-i", png, "-q:v", "3", path)


def background(top, bottom, mark, name):
    c = Canvas(640, 360)
    c.gradient(top, bottom)
    c.circle(560, 290, 40, mark)
    save_jpeg(c, name)


def logo(colour, name, letter_v=False):
    c = Canvas(140, 70)
    c.rounded(4, 8, 136, 62, 18, colour)
    if letter_v:
        c.line(50, 20, 70, 52, 8, WHITE)
        c.line(70, 52, 90, 20, 8, WHITE)
    else:
        c.circle(40, 35, 14, WHITE)
        c.line(64, 35, 116, 35, 8, WHITE)
    c.save(name)


def button(colour, name):
    c = Canvas(64, 32)
    c.rounded(1, 1, 63, 31, 6, colour)
    c.rounded(4, 16, 60, 28, 4, tuple(int(v * .75) for v in colour[:3]) + (255,))
    c.save(name)


def arrow(up, name):
    c = Canvas(16, 16)
    pts = [(8, 4), (13, 11), (3, 11)] if up else [(8, 12), (13, 5), (3, 5)]
    c.triangle(pts, (200, 200, 200, 255))
    c.save(name)


def check(border, fill, ticked, name):
    c = Canvas(24, 24)
    c.rounded(1, 1, 23, 23, 4, border)
    c.rounded(3, 3, 21, 21, 3, fill)
    if ticked:
        c.line(6, 12, 10, 17, 3, WHITE)
        c.line(10, 17, 18, 7, 3, WHITE)
    c.save(name)


def extras():
    """What the code names besides the dialog pictures."""
    pink, red = (231, 38, 122, 255), (220, 0, 0, 255)
    background((120, 20, 70), (20, 10, 30), (231, 38, 122, 255), "extras/images/Background-Talvo.jpg")
    background((240, 120, 170), (110, 20, 70), WHITE, "extras/images/Distributeur/Grainly-background.jpg")
    background((150, 0, 0), (25, 0, 0), WHITE, "extras/images/Distributeur/VELTRANO-Background.jpg")

    c = Canvas(160, 64)
    c.ring(32, 32, 22, 6, WHITE)
    c.line(66, 20, 146, 20, 6, WHITE)
    c.line(66, 44, 126, 44, 6, WHITE)
    c.save("extras/images/logo_talvo_quadri_blanc.png")
    logo(pink, "extras/images/Distributeur/Logo-without-tag.png")
    logo(red, "extras/images/Distributeur/LogoVELTRANO-petitFormat.png", letter_v=True)
    Canvas(140, 70).save("extras/images/Distributeur/LogoVide-petitFormat.png")  # the edition without a logo

    c = Canvas(100, 50)
    c.rounded(1, 1, 99, 49, 10, (209, 59, 64, 255))
    c.circle(25, 25, 13, WHITE)
    c.line(46, 18, 86, 18, 5, WHITE)
    c.line(46, 32, 76, 32, 5, WHITE)
    c.save("extras/images/Distributeur/Club_100x50.png")

    button(pink, "extras/images/Button-Pressed.png")
    button(red, "extras/images/Button-Rouge-Pressed.png")
    arrow(True, "extras/images/upArrow.png")
    arrow(False, "extras/images/downArrow.png")
    check((150, 150, 150, 255), (40, 40, 40, 255), False, "extras/img/check0.png")
    check(pink, (70, 40, 55, 255), False, "extras/img/checkOver.png")
    check(pink, pink, True, "extras/img/checkOK.png")

    # A grey cloud with a question mark: a weather code without its own picture.
    c = Canvas(128, 128)
    grey = (170, 175, 185, 255)
    for cx, cy, r in ((44, 70, 22), (68, 56, 28), (90, 72, 20)):
        c.circle(cx, cy, r, grey)
    c.rounded(24, 70, 108, 92, 11, grey)
    c.ring(66, 60, 10, 6, WHITE, gap=(200, 270))
    c.line(66, 70, 66, 76, 6, WHITE)
    c.circle(66, 84, 3.5, WHITE)
    c.save("extras/weather/weather-unknown.png")

    # The short sound played when the touch web app opens.
    tone = os.path.join(ROOT, "extras/sounds/Short.mp3")
    os.makedirs(os.path.dirname(tone), exist_ok=True)
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=880:duration=0.25", "-af", "afade=t=out:st=0.15:d=0.1",
           "-ac", "1", "-ar", "44100", "-b:a", "64k", "-map_metadata", "-1", "-fflags", "+bitexact",
           "-flags:a", "+bitexact", tone)


if __name__ == "__main__":
    sys.exit(main() or extras())
