"""Reads the screen of a virtual X display from the frame buffer file that
Xvfb -fbdir keeps (XWD format, 32 bits a pixel), for the tests and scripts
that look at what the screen shows."""
import struct
import sys


def readXwd(path):
    """Returns (width, height, pixel): pixel(x, y) gives (R, G, B)."""
    data = open(path, "rb").read()
    h = struct.unpack(">25I", data[:100])
    headerSize, width, height, byteOrder, bpp, bpl = h[0], h[4], h[5], h[7], h[11], h[12]
    masks, ncolours = h[14:17], h[19]
    if bpp != 32:
        sys.exit("screen is %d bits per pixel" % bpp)
    start = headerSize + ncolours * 12
    fmt = "<" if byteOrder == 0 else ">"
    shifts = [(m & -m).bit_length() - 1 for m in masks]

    def pixel(x, y):
        v = struct.unpack_from(fmt + "I", data, start + y * bpl + 4 * x)[0]
        return tuple((v & m) >> s for m, s in zip(masks, shifts))

    return width, height, pixel
