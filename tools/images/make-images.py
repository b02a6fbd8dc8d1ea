#!/usr/bin/env python3
"""Draws the program's tray icons and button images into src/app/images/.

Each image is a set of shapes (a test of a point, a colour) sampled 4 x 4
times per pixel, so the edges are smooth. Run it again after changing a shape;
the PNG files are committed, and the build embeds them."""
import math
import os
import struct
import sys
import zlib

SS = 4  # samples per pixel along each axis


def png(path, w, h, pixels):
    raw = b"".join(b"\0" + bytes(c for px in pixels[y * w:(y + 1) * w] for c in px) for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def render(w, h, shapes):
    """shapes: list of (inside(x, y) -> bool, (r, g, b, a)); later ones paint over earlier ones."""
    out = []
    for py in range(h):
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied sums
            for sy in range(SS):
                for sx in range(SS):
                    x, y = px + (sx + 0.5) / SS, py + (sy + 0.5) / SS
                    c = (0, 0, 0, 0)
                    for inside, colour in shapes:
                        if inside(x, y):
                            a = colour[3] / 255
                            c = tuple(colour[i] * a + c[i] * (1 - a) for i in range(3)) + (a + c[3] * (1 - a),)
                    if len(c) == 4 and c[3] > 0:
                        for i in range(3):
                            acc[i] += c[i] if c is not None else 0
                        acc[3] += c[3]
            n = SS * SS
            a = acc[3] / n
            if a <= 0:
                out.append((0, 0, 0, 0))
            else:
                out.append(tuple(min(255, round(acc[i] / n / a)) for i in range(3)) + (round(a * 255),))
    return out


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def segment(x0, y0, x1, y1, half):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= half * half
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def triangle(p0, p1, p2):
    def side(a, b, x, y):
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])
    def inside(x, y):
        s = [side(p0, p1, x, y), side(p1, p2, x, y), side(p2, p0, x, y)]
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return inside


def arc(cx, cy, r0, r1, fromDeg, toDeg):
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if not r0 * r0 <= d <= r1 * r1:
            return False
        ang = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return fromDeg <= ang <= toDeg if fromDeg <= toDeg else (ang >= fromDeg or ang <= toDeg)
    return inside


def clockIcon(face, rim, hands, extra=()):
    c = 8.0
    return [(disc(c, c, 7.5), rim), (disc(c, c, 6.0), face),
            (segment(c, c, c, c - 4.5, 0.8), hands), (segment(c, c, c + 3.2, c + 1.2, 0.8), hands),
            (disc(c, c, 1.1), hands)] + list(extra)


def main(folder):
    white, dark = (255, 255, 255, 255), (40, 40, 40, 255)
    images = {
        "tray-idle.png": (16, 16, clockIcon(white, (110, 110, 110, 255), dark)),
        "tray-running.png": (16, 16, clockIcon(white, (30, 110, 200, 255), dark)),
        "tray-alarm.png": (16, 16, [(disc(8, 8, 7.5), (210, 30, 30, 255)), (disc(8, 8, 6.0), (255, 220, 60, 255)),
                                    (segment(8, 4, 8, 8.6, 1.0), dark), (disc(8, 11.2, 1.1), dark)]),
        # A padlock: shackle over a body.
        "button-lock.png": (12, 12, [(arc(6, 5, 2.0, 3.2, 180, 360), (90, 90, 90, 255)),
                                     (rect(2.5, 5, 9.5, 11), (200, 150, 40, 255)), (disc(6, 7.8, 1.0), dark)]),
        # A small triangle pointing right: try it out.
        "button-test.png": (12, 12, [(triangle((3, 1.5), (10.5, 6), (3, 10.5)), (40, 140, 60, 255))]),
        # An open circle with an arrow head: back to the start.
        "button-reset.png": (12, 12, [(arc(6, 6, 2.8, 4.4, 300, 230), (50, 90, 170, 255)),
                                      (triangle((0.6, 1.8), (5.6, 2.6), (2.2, 6.8)), (50, 90, 170, 255))]),
        "button-play.png": (16, 16, [(triangle((4, 2), (14, 8), (4, 14)), (40, 140, 60, 255))]),
        "button-stop.png": (16, 16, [(rect(3.5, 3.5, 12.5, 12.5), (190, 40, 40, 255))]),
    }
    for name, (w, h, shapes) in images.items():
        png(os.path.join(folder, name), w, h, render(w, h, shapes))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../src/app/images"))
