"""A window's picture cut from an X server's frame buffer file.

    python3 windowpicture.py SCREEN.xwd "STATE LINE" OUT.png

STATE LINE is the outside driver's state line of the window, whose x, y, w
and h give its outer rectangle; the part of it on the screen is written as
an 8-bit RGB PNG file.
"""
import re
import struct
import sys
import zlib

from xwdscreen import readXwd


def cropToPng(screenFile, state, out):
    x0, y0, w, h = (int(re.search(r"\b%s=(-?\d+)" % k, state).group(1)) for k in ("x", "y", "w", "h"))
    width, height, pixel = readXwd(screenFile)
    rows = b""
    for y in range(max(0, y0), min(height, y0 + h)):
        line = bytearray([0])
        for x in range(max(0, x0), min(width, x0 + w)):
            line += bytes(pixel(x, y))
        rows += bytes(line)
    cw, ch = min(width, x0 + w) - max(0, x0), min(height, y0 + h) - max(0, y0)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", cw, ch, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)
    print("%s %d x %d" % (out, cw, ch))


if __name__ == "__main__":
    cropToPng(*sys.argv[1:4])
