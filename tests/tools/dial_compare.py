#!/usr/bin/env python3
"""Compares a screenshot of the display window with the tool's renders.

  dial_compare.py SCREEN.xwd X Y RRGGBB TOLERANCE LAYOUT.json SECOND=MOMENT=RENDER.png...

The window's pixels at (X, Y) must equal one of the renders blended over the
desktop colour within TOLERANCE, the numerals left out (their glyphs are the
text renderer's business); the corners show the desktop, the face and the
rim's soft edge are blends. Prints one line per check; exit code 1 on a failure.
"""
import json, math, struct, sys
from rgbapng import readRgbaPng
from xwdscreen import readXwd

def readXwdPixel(path, x, y):
    data = open(path, "rb").read()
    h = struct.unpack(">25I", data[:100])
    start = h[0] + h[19] * 12
    fmt = "<" if h[7] == 0 else ">"
    return struct.unpack_from(fmt + "I", data, start + y * h[12] + 4 * x)[0]

# dial_compare.py --desktop W H RRGGBB OUT.xwd: writes a picture of one colour
# in X's window dump format, for xwud to show as the desktop.
if len(sys.argv) == 6 and sys.argv[1] == "--desktop":
    w, h, colour = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4], 16)
    name = b"desktop\0"
    header = struct.pack(">25I", 100 + len(name), 7, 2, 24, w, h, 0, 0, 32, 0, 32, 32, 4 * w, 4,
                         0xFF0000, 0xFF00, 0xFF, 8, 0, 0, w, h, 0, 0, 0)
    with open(sys.argv[5], "wb") as f:
        f.write(header + name + struct.pack("<I", colour) * (w * h))
    sys.exit(0)

# dial_compare.py --wait-change SCREEN.xwd X Y SECONDS: prints "ready" once it
# has the pixel's first word, then polls it every millisecond in this one
# process and prints the wall clock's nanoseconds (as date +%s%N) when it
# changes; exit code 1 when it does not change within SECONDS.
if len(sys.argv) == 6 and sys.argv[1] == "--wait-change":
    import os, time
    path, x, y, seconds = sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
    data = open(path, "rb").read(100)
    h = struct.unpack(">25I", data[:100])
    fmt = "<" if h[7] == 0 else ">"
    fd = os.open(path, os.O_RDONLY)
    at = h[0] + h[19] * 12 + y * h[12] + 4 * x
    first = os.pread(fd, 4, at)
    print("ready", flush=True)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.pread(fd, 4, at) != first:
            print(time.time_ns(), flush=True)
            sys.exit(0)
        time.sleep(0.001)
    sys.exit(1)

# dial_compare.py --pixel SCREEN.xwd X Y: prints one screen pixel's word.
if len(sys.argv) == 5 and sys.argv[1] == "--pixel":
    print("%08x" % readXwdPixel(sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
    sys.exit(0)

screenFile, x0, y0, desktop, tol, layoutFile = sys.argv[1:7]
x0, y0, tol = int(x0), int(y0), int(tol)
bg = (int(desktop[0:2], 16), int(desktop[2:4], 16), int(desktop[4:6], 16))
layout = json.load(open(layoutFile))
C = layout["centre"]

def readPng(path):
    w, h, rows = readRgbaPng(path)
    return w, h, lambda x, y: tuple(rows[y][4 * x:4 * x + 4])

def blend(rgba):
    a = rgba[3]
    return tuple((rgba[i] * a + bg[i] * (255 - a)) / 255.0 for i in range(3))

_, _, screen = readXwd(screenFile)
fontPixels = round(layout["numeralFontSize"] * 96 / 72)
numerals = []
for n in range(12):
    angle = (-60 + 30 * n) * 3.1415927 / 180
    numerals.append((round(C + math.cos(angle) * layout["numeralRing"]),
                     round(C + math.sin(angle) * layout["numeralRing"])))
def isNumeral(x, y):
    return any(abs(x - nx) <= 0.8 * fontPixels and abs(y - ny) <= 0.75 * fontPixels for nx, ny in numerals)

failures = 0
def check(what, ok):
    global failures
    print(("ok   " if ok else "FAIL ") + what)
    if not ok: failures += 1

best = None
for arg in sys.argv[7:]:
    second, moment, path = arg.split("=", 2)
    w, h, render = readPng(path)
    worst, total, compared, worstAll = 0, 0, 0, 0
    for y in range(h):
        for x in range(w):
            want = blend(render(x, y))
            got = screen(x0 + x, y0 + y)
            d = max(abs(g - e) for g, e in zip(got, want))
            worstAll = max(worstAll, d)
            if isNumeral(x, y): continue
            worst, total, compared = max(worst, d), total + d, compared + 1
    mean = total / compared
    print("moment %s: max difference %.2f, mean %.4f over %d pixels (numerals included: max %.2f)"
          % (moment, worst, mean, compared, worstAll))
    if best is None or mean < best[0]:
        best = (mean, worst, compared, moment, w, h, render)

mean, worst, compared, moment, w, h, render = best
print("shown: %s" % moment)
check("the render is %d x %d, the window's size" % (w, h), w == h == 2 * C)

# Corners of the square outside the rim: the desktop, exactly.
corner = [(x, y) for y in range(h) for x in range(w)
          if math.hypot(x + 0.5 - C, y + 0.5 - C) > C + 1.5 and render(x, y)[3] == 0]
cornerBad = sum(1 for x, y in corner if screen(x0 + x, y0 + y) != bg)
check("the %d corner pixels of the square show the desktop (%d differ)" % (len(corner), cornerBad),
      len(corner) > 0 and cornerBad == 0)
outside = [screen(x0 - 3, y0 - 3), screen(x0 + w + 2, y0 + h + 2)]
check("the desktop around the window is %s" % desktop, all(p == bg for p in outside))

# The face at half the radius on the diagonals: translucent in the render, so
# the screen must be the blend, far from both the desktop and the face alone.
facePoints = []
for dx, dy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
    x, y = round(C + dx * C * 0.35), round(C + dy * C * 0.35)
    rgba = render(x, y)
    if 0 < rgba[3] < 255: facePoints.append((x, y, rgba))
def composited(x, y, rgba):
    got, want = screen(x0 + x, y0 + y), blend(rgba)
    alone = tuple(rgba[i] * rgba[3] / 255.0 for i in range(3))
    return (max(abs(g - e) for g, e in zip(got, want)) <= tol and
            max(abs(g - b) for g, b in zip(got, bg)) >= 16 and
            max(abs(g - a) for g, a in zip(got, alone)) >= 16)
check("the face is blended over the desktop (%d of %d points)"
      % (sum(composited(*p) for p in facePoints), len(facePoints)),
      len(facePoints) >= 2 and all(composited(*p) for p in facePoints))

# The soft outer edge of the rim.
edge = [(x, y) for y in range(h) for x in range(w)
        if math.hypot(x + 0.5 - C, y + 0.5 - C) > C - 1.5 and 0 < render(x, y)[3] < 255]
edgeWorst = max((max(abs(g - e) for g, e in zip(screen(x0 + x, y0 + y), blend(render(x, y))))
                 for x, y in edge), default=99)
check("the %d half-transparent edge pixels are blends of rim and desktop (max difference %.2f)"
      % (len(edge), edgeWorst), len(edge) >= 4 * C and edgeWorst <= tol)

check("the window shows the render of %s blended over the desktop: max difference %.2f <= %d, "
      "mean %.4f, %d pixels compared" % (moment, worst, tol, mean, compared), worst <= tol)
sys.exit(1 if failures else 0)
