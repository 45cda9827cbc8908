#!/usr/bin/env python3
"""Writes the demo pack, demo/*.KYX, from the drawings in this file.

    scripts/mkpack.py [OUTDIR]      (default: demo/ beside this script's folder)

Each piece is drawn on a Canvas of 79 columns (one short of the screen, so a
line never wraps on its own) and then encoded as the DOS originals were:
code page 437 bytes, CR LF line ends, the shortest SGR change per cell.
The output depends on nothing but this file, so running it again gives the
same bytes; commit the script and the pack together.
"""

import math
import os
import sys

ESC = "\x1b"

# IBM colour numbers, as the attribute byte holds them.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGRAY = range(8)
DGRAY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

# IBM order (blue = 1) to the SGR order (red = 1).
IBM2SGR = [0, 4, 2, 6, 1, 5, 3, 7]

WIDTH = 79
SCREEN_ROWS = 25


def attr(fg, bg=BLACK, blink=False):
    return (fg & 15) | ((bg & 7) << 4) | (0x80 if blink else 0)


def glyph(ch):
    """One CP437 byte from a one-character str (or an int byte)."""
    b = ch if isinstance(ch, int) else ch.encode("cp437")[0]
    # Control bytes and the pause mark never serve as drawing characters.
    assert 0x20 <= b <= 0xFE and b not in (0x25, 0x7F), hex(b)
    return b


# ---------------------------------------------------------------- canvas

class Canvas:
    """Cells of (CP437 byte, attribute); blank is a space in 07."""

    def __init__(self, rows, width=WIDTH):
        self.w, self.h = width, rows
        self.ch = [[0x20] * width for _ in range(rows)]
        self.at = [[0x07] * width for _ in range(rows)]

    def inside(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h

    def paper(self, x, y):
        """The background colour of a cell."""
        return self.at[y][x] >> 4 & 7

    def put(self, x, y, ch, fg, bg=BLACK, blink=False):
        if self.inside(x, y):
            self.ch[y][x] = glyph(ch)
            self.at[y][x] = attr(fg, bg, blink)

    def text(self, x, y, s, fg, bg=BLACK, blink=False):
        for i, c in enumerate(s):
            self.put(x + i, y, c, fg, bg, blink)

    def centre(self, y, s, fg, bg=BLACK, blink=False):
        self.text((self.w - len(s)) // 2, y, s, fg, bg, blink)

    def fill(self, x0, y0, x1, y1, ch, fg, bg=BLACK):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, ch, fg, bg)

    def box(self, x0, y0, x1, y1, fg, bg=BLACK, double=False, lit=None):
        """A frame; with lit, the top and left edges take that colour, as if
        the light came from the upper left."""
        h, v, tl, tr, bl, br = ("═║╔╗╚╝" if double else "─│┌┐└┘")
        top = fg if lit is None else lit
        for x in range(x0 + 1, x1):
            self.put(x, y0, h, top, bg)
            self.put(x, y1, h, fg, bg)
        for y in range(y0 + 1, y1):
            self.put(x0, y, v, top, bg)
            self.put(x1, y, v, fg, bg)
        self.put(x0, y0, tl, top, bg)
        self.put(x1, y0, tr, top, bg)
        self.put(x0, y1, bl, top, bg)
        self.put(x1, y1, br, fg, bg)

    def art(self, x, y, rows, ink, paper):
        """Text rows with colour maps of the same shape: ink holds a hex
        digit a cell for the foreground, paper one (0-7) for the background.
        A blank in both leaves the cell as it was."""
        assert [len(r) for r in rows] == [len(r) for r in ink] \
            == [len(r) for r in paper]
        for j, row in enumerate(rows):
            for i, c in enumerate(row):
                f, b = ink[j][i], paper[j][i]
                if c == " " and b == " ":
                    continue
                self.put(x + i, y + j, c, LGRAY if f == " " else int(f, 16),
                         BLACK if b == " " else int(b, 16))

    def copy(self):
        c = Canvas(self.h, self.w)
        c.ch = [r[:] for r in self.ch]
        c.at = [r[:] for r in self.at]
        return c

    def shadow(self, x0, y0, x1, y1):
        """A cast shadow: what lies there goes dark grey on black, and
        bare ground takes a light shade."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if self.inside(x, y):
                    if self.ch[y][x] == 0x20:
                        self.ch[y][x] = glyph("░")
                    self.at[y][x] = attr(DGRAY)


class Pixels:
    """A picture of square pixels, two to a cell (upper and lower half)."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.p = [[None] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.p[y][x] = c

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.p[y][x]
        return None

    def disc(self, cx, cy, r, colour_at):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, colour_at(x, y))

    def onto(self, cv, x0=0, y0=0):
        """Draws onto a canvas; a transparent half keeps the background of
        the cell underneath."""
        for cy in range((self.h + 1) // 2):
            for cx in range(self.w):
                t = self.get(cx, cy * 2)
                b = self.get(cx, cy * 2 + 1)
                x, y = x0 + cx, y0 + cy
                if (t is None and b is None) or not cv.inside(x, y):
                    continue
                under = cv.paper(x, y)
                if t is None:
                    t = under
                if b is None:
                    b = under
                cv.ch[y][x], cv.at[y][x] = halves(t, b)


def halves(t, b):
    """One cell showing colour t above colour b. The background can only
    be dark, so two bright halves meet as the bright one over a darkened one."""
    if t == b:
        return (0xDB, attr(t)) if t >= 8 else (0x20, attr(LGRAY, t))
    if b < 8:
        return 0xDF, attr(t, b)
    if t < 8:
        return 0xDC, attr(b, t)
    return 0xDF, attr(t, b & 7)


# Shade ramps: (char, fg, bg) from dark to light.
def ramp(*steps):
    return [(glyph(c), f, b) for c, f, b in steps]


# ---------------------------------------------------------------- encoding

def sgr(cur, want):
    """The shortest SGR that takes the attribute cur (None: unknown) to
    want. Never ends on a 0: some consoles then keep each cell's old
    colour instead of applying the reset."""
    fg, bg, blink = want & 15, (want >> 4) & 7, bool(want & 0x80)
    if cur == want:
        return ""
    parts = []
    if (cur is None or (cur & 8 and not fg & 8)
            or (cur & 0x80 and not blink)):
        parts.append("0")
        if fg & 8:
            parts.append("1")
        if blink:
            parts.append("5")
        parts.append(str(30 + IBM2SGR[fg & 7]))
        parts.append(str(40 + IBM2SGR[bg]))
    else:
        if fg & 8 and not cur & 8:
            parts.append("1")
        if blink and not cur & 0x80:
            parts.append("5")
        if (fg & 7) != (cur & 7):
            parts.append(str(30 + IBM2SGR[fg & 7]))
        if bg != (cur >> 4) & 7:
            parts.append(str(40 + IBM2SGR[bg]))
    return ESC + "[" + ";".join(parts) + "m"


class Out:
    """Builds a file's bytes and keeps the console's attribute in step."""

    def __init__(self):
        self.buf = bytearray()
        self.cur = None
        self.lines = 0          # line ends so far, while drawing top down

    def raw(self, s):
        self.buf += s.encode("latin-1") if isinstance(s, str) else bytes(s)

    def cell(self, ch, at):
        if ch == 0x20 and self.cur is not None \
                and (at & 0xF0) == (self.cur & 0xF0):
            self.buf.append(0x20)          # a blank needs no foreground
            return
        self.raw(sgr(self.cur, at))
        self.cur = at
        self.buf.append(ch)

    def colour(self, at):
        self.raw(sgr(self.cur, at))
        self.cur = at

    def newline(self):
        # A line end on the bottom row scrolls, and consoles differ in what
        # the new line takes: some the current attribute, some 07. Give it
        # 07 so that they all agree.
        if self.lines >= SCREEN_ROWS - 1 and self.cur != attr(LGRAY):
            self.colour(attr(LGRAY))
        self.raw("\r\n")
        self.lines += 1

    def pause(self):
        """A pause mark: the viewer's prompt resets the colours."""
        self.raw("%")
        self.cur = None

    def goto(self, row, col):
        self.raw("%s[%d;%dH" % (ESC, row, col))


def last_cell(cv, y):
    """Index after the last cell of row y that differs from a blank."""
    n = cv.w
    while n > 0 and cv.ch[y][n - 1] == 0x20 and not cv.at[y][n - 1] & 0xF0:
        n -= 1
    return n


def emit_row(out, cv, y, start=0, minimum=0):
    n = max(last_cell(cv, y), minimum)
    for x in range(start, n):
        out.cell(cv.ch[y][x], cv.at[y][x])


def encode(cv, pauses=(), out=None):
    """Row by row, with a pause mark before each row in pauses."""
    out = out or Out()
    for y in range(cv.h):
        if y in pauses:
            out.pause()
            # Cover the prompt the pause left at the start of this row.
            emit_row(out, cv, y, minimum=8)
        else:
            emit_row(out, cv, y)
        out.newline()
    return out


def encode_layers(layers, out=None):
    """Draws each canvas in layers over the one before it, sending only the
    cells that changed, each run placed with a cursor position: the picture
    builds up layer by layer instead of line by line."""
    out = out or Out()
    prev = Canvas(layers[0].h, layers[0].w)
    for cv in layers:
        for y in range(cv.h):
            x = 0
            col = None                      # where the cursor is on this row
            while x < cv.w:
                if (cv.ch[y][x], cv.at[y][x]) == (prev.ch[y][x], prev.at[y][x]):
                    x += 1
                    continue
                if col is None:
                    out.goto(y + 1, x + 1)
                elif x != col:
                    out.raw("%s[%dC" % (ESC, x - col))
                while x < cv.w and (cv.ch[y][x], cv.at[y][x]) != \
                        (prev.ch[y][x], prev.at[y][x]):
                    out.cell(cv.ch[y][x], cv.at[y][x])
                    x += 1
                col = x
        prev = cv.copy()
    return out


# ---------------------------------------------------------------- fonts

# A block font, 5 pixels high; '#' is ink.
FONT5 = {
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#### ", "#   #", "#### "],
    "C": [" ####", "#    ", "#    ", "#    ", " ####"],
    "D": ["#### ", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
    "F": ["#####", "#    ", "#### ", "#    ", "#    "],
    "G": [" ####", "#    ", "#  ##", "#   #", " ####"],
    "H": ["#   #", "#   #", "#####", "#   #", "#   #"],
    "I": ["###", " # ", " # ", " # ", "###"],
    "K": ["#   #", "#  # ", "###  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#### ", "#    ", "#    "],
    "R": ["#### ", "#   #", "#### ", "#  # ", "#   #"],
    "S": [" ####", "#    ", " ### ", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "# # #", "## ##", "#   #"],
    "X": ["#   #", " # # ", "  #  ", " # # ", "#   #"],
    "Y": ["#   #", " # # ", "  #  ", "  #  ", "  #  "],
    "!": ["#", "#", "#", " ", "#"],
    " ": ["   ", "   ", "   ", "   ", "   "],
    "-": ["    ", "    ", "####", "    ", "    "],
    "2": ["#### ", "    #", " ### ", "#    ", "#####"],
    "4": ["#  # ", "#  # ", "#####", "   # ", "   # "],
}


def font_rows(s, font=FONT5, gap=1):
    h = len(font["A"])
    rows = [""] * h
    for i, c in enumerate(s):
        g = font[c]
        for j in range(h):
            rows[j] += g[j] + (" " * gap if i < len(s) - 1 else "")
    return rows


# ---------------------------------------------------------------- pieces

def welcome():
    """The title logo: chrome letters lit from the upper left."""
    cv = Canvas(24)
    # A faint sky of stars behind it all.
    for i, (x, y) in enumerate(((3, 1), (17, 1), (71, 1), (60, 2), (8, 14),
                                (74, 13), (45, 1), (5, 17), (66, 15),
                                (2, 20), (77, 19), (12, 10))):
        cv.put(x, y, "·∙+"[i % 3], [DGRAY, LGRAY, BLUE][i % 3])
    letters = {
        "K": ["##    ##", "##   ## ", "##  ##  ", "#####   ",
              "##  ##  ", "##   ## ", "##    ##"],
        "Y": ["##    ##", " ##  ## ", "  ####  ", "   ##   ",
              "   ##   ", "   ##   ", "   ##   "],
        "X": ["##    ##", " ##  ## ", "  ####  ", "   ##   ",
              "  ####  ", " ##  ## ", "##    ##"],
    }
    px = Pixels(79, 34)
    # Chrome: white where the light strikes, darker cyan as the face turns
    # away from it, one colour per cell row.
    face = [WHITE, WHITE, LCYAN, LCYAN, LCYAN, CYAN, CYAN]
    x0, y0 = 9, 4
    mask = set()
    for n, c in enumerate("KYX"):
        for j, row in enumerate(letters[c]):
            for i, k in enumerate(row):
                if k == "#":
                    for dy in range(2):
                        for dx in range(2):
                            mask.add((x0 + n * 22 + i * 2 + dx, y0 + j * 2 + dy))
    # The extrusion: the letters pushed down and to the right, in the dark.
    for d in (3, 2, 1):
        for (x, y) in mask:
            px.set(x + d, y + d, BLUE)
    for (x, y) in mask:
        px.set(x, y, face[(y - y0) // 2])
    # The lit left edge of each stroke, down to where the face turns.
    for (x, y) in mask:
        if (x - 1, y) not in mask and (y - y0) < 8:
            px.set(x, y, WHITE)
    px.onto(cv, 0, 0)
    # The name beneath, spaced out, on a rule.
    cv.text(9, 12, "─" * 61, BLUE)
    cv.text(9 + 23, 12, " p a k v ", LCYAN)
    cv.put(9 + 24, 12, "p", WHITE)
    cv.centre(14, "a pack of home-made text-mode art", LGRAY)
    # A panel of keys, framed, with a cast shadow.
    top = 17
    cv.box(17, top, 61, top + 3, CYAN, double=True, lit=LCYAN)
    cv.shadow(19, top + 4, 62, top + 4)
    cv.shadow(62, top + 1, 62, top + 4)
    cv.text(20, top + 1, "arrows", WHITE)
    cv.text(27, top + 1, "move", LGRAY)
    cv.text(33, top + 1, "PgUp PgDn", WHITE)
    cv.text(43, top + 1, "page", LGRAY)
    cv.text(49, top + 1, "Enter", WHITE)
    cv.text(55, top + 1, "view", LGRAY)
    cv.text(20, top + 2, "any key", WHITE)
    cv.text(28, top + 2, "goes on at a pause", LGRAY)
    cv.text(49, top + 2, "Esc", WHITE)
    cv.text(53, top + 2, "leaves", LGRAY)
    # A shaded foot, bright in the middle.
    foot = "░▒▓█▓▒░"
    for x in range(79):
        d = abs(x - 39) / 39
        c = foot[3 - min(3, int(d * 4))] if d < 1 else " "
        cv.put(x, 23, c, BLUE if d > 0.5 else LBLUE)
    return encode(cv).buf


def noise(x, y, seed=0):
    """A repeatable hash of a cell to [0, 1): texture without a random
    module whose sequence could change between Python versions."""
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65536.0


def dither(r, level, x, y):
    """Step of ramp r for a level between steps, scattered at random so
    that a gradient shows no hard bands."""
    level = max(0.0, min(len(r) - 1.0, level))
    lo = int(level)
    i = lo + (1 if level - lo > noise(x, y, 11) else 0)
    return r[min(i, len(r) - 1)]


def put_step(cv, x, y, step):
    c, f, b = step
    cv.put(x, y, c, f, b)


# Night sky, black to a deep blue near the horizon.
SKY_NIGHT = ramp((" ", LGRAY, BLACK), ("░", BLUE, BLACK), ("▒", BLUE, BLACK),
                 ("▓", BLUE, BLACK), (" ", LGRAY, BLUE))
# The tower's bands, dark to lit.
WHITE_BAND = ramp(("▓", DGRAY, BLACK), ("█", DGRAY, BLACK), ("▓", DGRAY, LGRAY),
                  ("▒", DGRAY, LGRAY), (" ", LGRAY, LGRAY), ("░", WHITE, LGRAY),
                  ("▒", WHITE, LGRAY), ("▓", WHITE, LGRAY), ("█", WHITE, BLACK))
RED_BAND = ramp(("▒", RED, BLACK), ("▓", RED, BLACK), (" ", LGRAY, RED),
                ("░", LRED, RED), ("▒", LRED, RED), ("▓", LRED, RED),
                ("█", LRED, BLACK))
ROCK = ramp(("░", DGRAY, BLACK), ("▒", DGRAY, BLACK), ("▓", DGRAY, BLACK),
            ("▓", DGRAY, LGRAY), ("▒", DGRAY, LGRAY), ("░", DGRAY, LGRAY),
            (" ", LGRAY, LGRAY), ("░", WHITE, LGRAY))
SAND = ramp(("░", BROWN, BLACK), ("▒", BROWN, BLACK), ("▓", BROWN, BLACK),
            (" ", LGRAY, BROWN), ("░", YELLOW, BROWN), ("▒", YELLOW, BROWN))


def lit(u, peak=0.3):
    """How much light a cylinder takes at u (0 = left edge, 1 = right) from
    a light on the upper left."""
    return max(0.0, math.cos((u - peak) * math.pi * 0.95))


def tower():
    """A lighthouse by moonlight, four screens tall, a pause at each page."""
    rows = 88
    horizon = 58
    cv = Canvas(rows)
    cx = 50
    # Sky: black above, deepening to blue at the horizon, with stars.
    for y in range(horizon):
        level = max(0.0, (y - 22) / (horizon - 22)) ** 1.4 * 3.6
        for x in range(WIDTH):
            put_step(cv, x, y, dither(SKY_NIGHT, level, x, y))
            n = noise(x, y, 1)
            if level < 1.2 and n < 0.035:
                cv.put(x, y, "·" if n < 0.02 else ("∙" if n < 0.03 else "*"),
                       [DGRAY, LGRAY, WHITE][int(n * 1000) % 3])
    # The moon, the scene's one light, high on the left, with a halo.
    px = Pixels(WIDTH, 2 * rows)
    mx, my = 13, 9
    for y in range(my - 6, my + 7):
        for x in range(mx - 12, mx + 13):
            d = math.hypot(x + 0.5 - mx, (y + 0.5 - my) * 2)
            if 7.5 < d < 10.5 and noise(x, y, 7) < 1.6 - d / 8:
                cv.put(x, y, "░", DGRAY if d > 8.5 else LGRAY)
    px.disc(mx, my * 2, 6.5, lambda x, y: WHITE if (x - mx) + (y - my * 2) < 4 else LGRAY)
    for (sx, sy, r) in ((mx + 2, my * 2 + 1, 1.6), (mx - 2, my * 2 + 3, 1.1),
                        (mx + 1, my * 2 - 3, 1.0)):
        px.disc(sx, sy, r, lambda x, y: LGRAY)
    px.onto(cv)

    # The sea, dark blue, with the moon's path on it below the moon.
    for y in range(horizon, rows):
        depth = (y - horizon) / (rows - horizon)
        for x in range(WIDTH):
            n = noise(x, y, 3)
            near = 1.0 - min(1.0, abs(x - mx) / (4 + depth * 14))
            if near > 0 and n < 0.25 + near * 0.5:
                cv.put(x, y, "═" if n < 0.2 else "─",
                       WHITE if n < near * 0.3 else LGRAY, BLUE)
            elif n < 0.05 + depth * 0.12:
                cv.put(x, y, "▀" if n < 0.03 else "─", CYAN, BLUE)
            elif n > 0.93:
                cv.put(x, y, "░", BLACK, BLUE)
            else:
                cv.put(x, y, " ", LGRAY, BLUE)

    # Beams from the lantern, fanning out and fading with distance.
    lx, ly = cx, 12
    for y in range(ly - 5, ly + 6):
        for x in range(WIDTH):
            dx, dy = x - lx, (y - ly) * 2.0
            if abs(dx) < 5 or x < mx + 9:
                continue
            spread = abs(dy) / abs(dx)
            if spread < 0.16:
                fade = abs(dx) / 45.0
                t = (1 - fade) * (1 - spread / 0.16)
                if t > 0.55:
                    cv.put(x, y, "▒", YELLOW, cv.paper(x, y))
                elif t > 0.25:
                    cv.put(x, y, "░", YELLOW, cv.paper(x, y))
                elif t > 0.08:
                    cv.put(x, y, "░", BROWN, cv.paper(x, y))

    # The lantern room: a red cap, the glass with the lamp, the gallery.
    cap = [("▄", 0), ("▄█▄", 1), ("▄▓███▓▄", 3)]
    for i, (s, h) in enumerate(cap):
        for j, c in enumerate(s):
            u = j / max(1, len(s) - 1)
            cv.put(cx - h + j, 6 + i, c, LRED if u < 0.5 else RED)
    cv.put(cx, 5, "│", LGRAY)
    cv.put(cx, 4, "∙", WHITE)
    for y in (9, 10, 11, 12):
        cv.put(cx - 4, y, "║", LGRAY)
        cv.put(cx + 4, y, "║", DGRAY)
        for x in range(cx - 3, cx + 4):
            cv.put(x, y, "█", YELLOW)
        cv.put(cx - 1, y, "█", WHITE)
        cv.put(cx, y, "█", WHITE)
        cv.put(cx + 3, y, "▓", YELLOW, BROWN)
    cv.text(cx - 6, 13, "╥╥╥╥╥╥╥╥╥╥╥╥╥", LGRAY)
    cv.text(cx - 6, 14, "▀▀▀▀▀▀▀▀▀▀▀▀▀", LGRAY)
    for x in range(cx + 2, cx + 7):
        cv.put(x, 13, "╥", DGRAY)
        cv.put(x, 14, "▀", DGRAY)

    # The tower: a cone in bands, lit from the left.
    top, base = 15, 64
    for y in range(top, base):
        half = 4.5 + (y - top) * 0.115
        x0, x1 = int(round(cx - half)), int(round(cx + half))
        band = WHITE_BAND if ((y - top) // 6) % 2 == 0 else RED_BAND
        for x in range(x0, x1 + 1):
            u = (x - x0) / max(1, x1 - x0)
            level = lit(u) * (len(band) - 1)
            put_step(cv, x, y, dither(band, level, x, y))
    # Two small windows, dark, with a lit sill.
    for wy in (27, 45):
        cv.put(cx - 1, wy, " ", LGRAY, BLACK)
        cv.put(cx, wy, " ", LGRAY, BLACK)
        cv.put(cx - 1, wy + 1, "▀", LGRAY)
        cv.put(cx, wy + 1, "▀", DGRAY)
    # A door at the foot.
    for y in range(base - 4, base):
        cv.put(cx - 2, y, "▌", BROWN)
        cv.put(cx - 1, y, "█", BROWN)
        cv.put(cx, y, "▓", BROWN)
        cv.put(cx + 1, y, "▐", BROWN)
    cv.put(cx, base - 2, "∙", YELLOW, BROWN)

    # The rock the tower stands on, lit faces on the left, foam where
    # it meets the water.
    water = base + 2
    for x in range(WIDTH):
        d = (x - cx) / 26.0
        h = 8.0 * (1 - d * d) + 1.5 * math.sin(x * 0.7) * (1 - abs(d)) \
            + noise(x, 0, 5) * 1.2
        if h <= 0.3:
            continue
        ytop = int(round(water - h))
        for y in range(max(ytop, 0), water):
            if y < base and abs(x - cx) <= 4.5 + (y - top) * 0.115:
                continue
            slope = 0.75 - 0.7 * d - (y - ytop) * 0.06
            level = (slope + (noise(x, y, 6) - 0.5) * 0.35) * (len(ROCK) - 1)
            put_step(cv, x, y, dither(ROCK, level, x, y))
        n = noise(x, 2, 8)
        cv.put(x, water, "▀", WHITE if n < 0.5 else LCYAN, BLUE)
        if n < 0.6:
            cv.put(x, water + 1, "░▒"[int(n * 3.3)], LCYAN if n < 0.3 else CYAN, BLUE)

    # The keeper's house on the rock, a light in its window.
    hx, hy = cx - 19, base - 3
    for i in range(8):
        cv.put(hx + i, hy - 2, "▄", LRED, cv.paper(hx + i, hy - 2))
    cv.text(hx - 1, hy - 1, "▄████▓▓▓▓▄", RED)
    cv.text(hx - 1, hy - 1, "▄████", LRED)
    for y in (hy, hy + 1):
        cv.text(hx, y, "████▓▓▓▓", LGRAY)
        cv.text(hx + 4, y, "▓▓▓▓", DGRAY, LGRAY)
    cv.text(hx + 1, hy, "▐█▌", YELLOW)
    cv.put(hx + 2, hy, "█", WHITE)
    cv.put(hx + 6, hy + 1, "▐", BROWN)
    cv.put(hx + 2, hy + 1, "▀", BROWN, LGRAY)

    # Swell rising toward the shore: crests catch the moon on their left.
    for y in range(72, rows - 5):
        d = (y - 72) / (rows - 77)
        for x in range(WIDTH):
            w = math.sin(x * (0.3 - d * 0.12) + y * 2.1)
            if w > 0.9 - d * 0.25:
                cv.put(x, y, "▄", LCYAN if w > 0.97 - d * 0.2 else CYAN, BLUE)
    # A boat going home, its sail lit from the moon's side.
    bx, by = 24, 74
    sail = ["    ▄", "   ▐█", "  ▐██", " ▐███", "▐████"]
    for j, row in enumerate(sail):
        for i, c in enumerate(row):
            if c != " ":
                cv.put(bx + i, by + j, c, WHITE if i < len(row) - 1 else LGRAY, BLUE)
    for j in range(1, 5):
        cv.put(bx + 5, by + j, "▌", DGRAY, BLUE)
        if j > 1:
            cv.put(bx + 6, by + j, "▌" if j < 4 else "█", LGRAY if j < 4 else DGRAY, BLUE)
    cv.text(bx - 1, by + 5, "▀██████████▀", BROWN, BLUE)
    cv.text(bx + 7, by + 5, "████", RED, BLUE)
    cv.text(bx, by + 6, "──  ─ ─ ──", CYAN, BLUE)

    # A strip of beach and the signature at the foot of the last page.
    for y in range(rows - 5, rows - 1):
        k = (y - (rows - 5)) / 4.0
        for x in range(WIDTH):
            edge = 1.5 * math.sin(x * 0.21) + 1.2 * math.sin(x * 0.07 + 1)
            if y - (rows - 5) + edge * 0.5 > 0.6:
                level = (1 - x / WIDTH) * 3.2 + 1 + k * 1.5
                put_step(cv, x, y, dither(SAND, level, x, y))
            elif y - (rows - 5) + edge * 0.5 > -0.6:
                cv.put(x, y, "▄", BROWN, BLUE)
    for x in range(WIDTH):
        cv.put(x, rows - 1, " ", LGRAY)
    cv.text(WIDTH - 30, rows - 1, "tower", WHITE)
    cv.text(WIDTH - 24, rows - 1, "- kyx-pakv demo pack", DGRAY)
    return encode(cv, pauses=(24, 48, 72)).buf


def neon():
    """A street at night, put together layer by layer with the cursor:
    sky, far blocks, near blocks, lit windows, then the sign. The sign and
    a few windows blink."""
    h = 24
    sky = Canvas(h)
    for y in range(h):
        level = max(0.0, (y - 8) / 12.0) * 2.6
        for x in range(WIDTH):
            put_step(sky, x, y, dither(SKY_NIGHT, level, x, y))
            n = noise(x, y, 21)
            if y < 9 and n < 0.03:
                sky.put(x, y, "·" if n < 0.02 else "∙", LGRAY if n < 0.01 else DGRAY)
    sky.put(66, 2, "*", WHITE, blink=True)
    sky.put(9, 4, "*", WHITE, blink=True)

    far = sky.copy()
    x = 0
    i = 0
    while x < WIDTH:
        w = 4 + int(noise(i, 0, 22) * 6)
        top = 9 + int(noise(i, 1, 22) * 5)
        for y in range(top, 21):
            for xx in range(x, min(x + w, WIDTH)):
                far.put(xx, y, "▓" if xx > x else "█", BLUE, BLACK)
        if noise(i, 2, 22) < 0.4:
            far.put(x + w // 2, top - 1, "│", BLUE)
            far.put(x + w // 2, top - 2, "∙", LRED, blink=True)
        x += w
        i += 1

    near = far.copy()
    blocks = [(0, 9, 6), (10, 7, 14), (25, 13, 3), (29, 6, 8), (44, 8, 10),
              (55, 10, 5), (61, 6, 12), (74, 5, 11)]
    windows = near.copy()
    for (x0, w, top) in blocks:
        for y in range(top, 21):
            for xx in range(x0, min(x0 + w, WIDTH)):
                # The street light comes from below and the left.
                edge = xx == x0
                near.put(xx, y, " ", LGRAY, BLACK)
                if edge:
                    near.put(xx, y, "▌", DGRAY)
        for xx in range(x0, min(x0 + w, WIDTH)):
            near.put(xx, top, "▄", DGRAY)
    windows = near.copy()
    for (x0, w, top) in blocks:
        for y in range(top + 2, 20, 2):
            for xx in range(x0 + 2, min(x0 + w - 1, WIDTH), 2):
                n = noise(xx, y, 23)
                if n < 0.45:
                    lamp = YELLOW if n < 0.25 else BROWN
                    windows.put(xx, y, "▄" if n < 0.35 else "■", lamp,
                                blink=n < 0.02)
                elif n < 0.5:
                    windows.put(xx, y, "■", CYAN, blink=True)

    street = windows.copy()
    for x in range(WIDTH):
        street.put(x, 21, "▀", DGRAY, BLACK)
        street.put(x, 22, " ", LGRAY, BLACK)
        street.put(x, 23, "▄", DGRAY, BLACK)
    for x in range(2, WIDTH, 8):
        street.text(x, 22, "══", LGRAY) if x % 16 == 2 else street.text(x, 22, "──", DGRAY)
    # A lamp post, its light pooled on the kerb.
    for y in range(14, 21):
        street.put(24, y, "│", DGRAY)
    street.text(24, 13, "┌─", DGRAY)
    street.put(26, 13, "▄", YELLOW)
    street.text(24, 21, "▀▀▀▀", YELLOW, BLACK)
    street.text(25, 20, "░▒░", BROWN)

    sign = street.copy()
    x0, y0 = 43, 1
    tubes = set()
    for j, row in enumerate(font_rows("ARCADE")):
        for i, k in enumerate(row):
            if k == "#":
                tubes.add((x0 + i, y0 + j))
    sign.fill(41, 1, 77, 5, " ", LGRAY)
    # The glow first, then the tubes over it.
    for (x, y) in tubes:
        for dx, dy in ((0, -1), (0, 1)):
            if (x + dx, y + dy) not in tubes:
                sign.put(x + dx, y + dy, "░", MAGENTA)
    for (x, y) in tubes:
        sign.put(x, y, "█", LMAGENTA)
    sign.box(40, 0, 78, 6, DGRAY, lit=LGRAY)
    sign.fill(41, 1, 41, 5, " ", LGRAY)
    sign.fill(77, 1, 77, 5, " ", LGRAY)
    for y in range(7, 9):
        sign.put(46, y, "║", DGRAY)
        sign.put(72, y, "║", DGRAY)
    sign.put(52, 8, "▐", RED)
    sign.text(53, 8, " OPEN LATE ", WHITE, RED, blink=True)
    sign.put(64, 8, "▌", RED)
    out = Out()
    out.colour(attr(LGRAY))
    out.raw(ESC + "[2J")
    encode_layers([sky, far, near, windows, street, sign], out)
    # The closing prompt goes on the free bottom row.
    out.colour(attr(LGRAY))
    out.goto(25, 1)
    return out.buf


def crt():
    """An old computer on a desk. The cursor position inside its screen is
    saved while the rest is drawn; restored, it types a session there."""
    cv = Canvas(24)
    x0, x1, y0, y1 = 14, 64, 1, 15           # the monitor's case
    sx0, sx1, sy0, sy1 = 19, 59, 3, 12        # its glass
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            u = (x - x0) / (x1 - x0)
            put_step(cv, x, y, WHITE_BAND[int(5.6 - u * 2.2 - (y - y0) * 0.08)])
    for x in range(x0, x1 + 1):
        cv.put(x, y0, "▄", WHITE)
        cv.put(x, y1, "▀", DGRAY)
    for y in range(y0 + 1, y1):
        cv.put(x0, y, "▐", WHITE, LGRAY)
        cv.put(x1, y, "▌", DGRAY, LGRAY)
    # The glass sits in a recess: dark above and left, light below.
    for x in range(sx0 - 1, sx1 + 2):
        cv.put(x, sy0 - 1, "▄", DGRAY, LGRAY)
        cv.put(x, sy1 + 1, "▀", WHITE, LGRAY)
    for y in range(sy0, sy1 + 1):
        cv.put(sx0 - 1, y, "▐", DGRAY, LGRAY)
        cv.put(sx1 + 1, y, "▌", WHITE, LGRAY)
        for x in range(sx0, sx1 + 1):
            cv.put(x, y, " ", LGRAY, BLACK)
    cv.text(x0 + 3, y1 - 1, "kyx", DGRAY, LGRAY)
    cv.text(x0 + 7, y1 - 1, "386sx", BLACK, LGRAY)
    cv.put(x1 - 4, y1 - 1, "■", LGREEN, LGRAY)
    cv.text(x1 - 10, y1 - 1, "▄▄▄▄", DGRAY, LGRAY)
    # The stand and the keyboard in front.
    cv.text(34, 16, "▀█████████▀", LGRAY)
    cv.text(40, 16, "█████▀", DGRAY)
    cv.text(29, 17, "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄", LGRAY)
    for y in range(18, 23):
        ka, kb = 32 - y, 46 + y
        for x in range(ka, kb + 1):
            cv.put(x, y, " ", LGRAY, LGRAY)
        # Keys of two cells, each row set off by one, lit from the left.
        for x in range(ka + 2 + y % 2, kb - 2, 3):
            top = WHITE if x < 48 else LGRAY
            cv.put(x, y, "▀", top, LGRAY)
            cv.put(x + 1, y, "▀", top, LGRAY)
        cv.put(ka, y, "▐", WHITE)
        cv.put(kb, y, "▌", DGRAY)
    cv.fill(26, 22, 52, 22, "▀", WHITE, LGRAY)
    cv.fill(45, 22, 52, 22, "▀", LGRAY, LGRAY)
    for x in range(10, 69):
        cv.put(x, 23, "▀", DGRAY)

    out = Out()
    for y in range(sy0):
        emit_row(out, cv, y)
        out.newline()
    for x in range(sx0):
        out.cell(cv.ch[sy0][x], cv.at[sy0][x])
    out.raw(ESC + "[s")
    emit_row(out, cv, sy0, start=sx0)
    out.newline()
    for y in range(sy0 + 1, cv.h):
        emit_row(out, cv, y)
        out.newline()
    # Back into the glass; each line starts below the last one's start.
    out.raw(ESC + "[u")
    session = [
        (LGREEN, "C:\\>dir /w *.kyx"),
        (GREEN, ""),
        (GREEN, " Volume in drive C is KYX-PAKV"),
        (GREEN, ""),
        (GREEN, "WELCOME.KYX TOWER.KYX  NEON.KYX"),
        (GREEN, "CRT.KYX     NOTE.KYX   SUNSET.KYX"),
        (GREEN, "...and more"),
        (GREEN, ""),
        (LGREEN, "C:\\>pakv"),
    ]
    col = 1
    for n, (fg, line) in enumerate(session):
        if line:
            out.colour(attr(fg))
            out.raw(" " + line)
        width = len(line) + 1 if line else 0
        if n < len(session) - 1:
            out.raw(ESC + "[B")
            if width:
                out.raw("%s[%dD" % (ESC, width))
        else:
            col = sx0 + width
    out.colour(attr(LGREEN, blink=True))
    out.raw("_")
    # Down past the keyboard to the free bottom row for the prompt.
    out.colour(attr(LGRAY))
    row = sy0 + len(session)
    out.raw("%s[%dB%s[%dD" % (ESC, 25 - row, ESC, col + 1))
    return out.buf


def note():
    """A note pinned to the board; a Ctrl-Z ends the file, and what follows
    it must never reach the screen."""
    cv = Canvas(16)
    x0, y0, x1, y1 = 22, 1, 54, 12
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            cv.put(x, y, " ", BLACK, LGRAY)
    for x in range(x0, x1 + 1):
        cv.put(x, y0, "▄", WHITE, BLACK)
    for y in range(y0 + 1, y1 + 1):
        cv.put(x1 + 1, y, "▒", DGRAY)
    cv.put(x1 + 1, y0 + 0, "▄", DGRAY)
    for x in range(x0 + 1, x1 + 2):
        cv.put(x, y1 + 1, "▀", DGRAY)
    # A folded corner.
    cv.put(x1, y1, "▄", DGRAY, LGRAY)
    cv.put(x1 - 1, y1, "▄", WHITE, LGRAY)
    # The pin, lit from the upper left.
    cv.put(37, y0, "▄", LRED)
    cv.put(38, y0, "▄", RED)
    cv.put(37, y0 + 1, "▀", RED, LGRAY)
    cv.put(38, y0 + 1, "▀", RED, LGRAY)
    cv.put(39, y0 + 1, "░", DGRAY, LGRAY)
    hand = ["note to self:", "", "  this file ends", "  right here.", "",
            "  anything after", "  the end mark", "  stays unseen."]
    for i, s in enumerate(hand):
        cv.text(x0 + 3, y0 + 2 + i, s, BLUE if i else RED, LGRAY)
    cv.text(x1 - 11, y1 - 1, "- the crew", DGRAY, LGRAY)
    cv.centre(15, "a Ctrl-Z byte ends this file; junk follows it", DGRAY)
    out = encode(cv)
    out.raw(b"\x1a")
    # Junk a faulty reader would show: a clear, loud colours, pause marks,
    # control bytes, a second end mark.
    out.raw(ESC + "[2J" + ESC + "[1;5;37;41m IF YOU CAN READ THIS, THE FILE "
            "WENT ON PAST ITS END %% \r\n")
    out.raw(bytes(range(0, 32)) + b"\r\n\x1a" + b"%" + bytes(range(0x80, 0x100, 7)))
    return out.buf


SKY_DUSK = ramp((" ", LGRAY, BLACK), ("░", BLUE, BLACK), ("▒", BLUE, BLACK),
                ("▓", BLUE, BLACK), (" ", LGRAY, BLUE), ("░", MAGENTA, BLUE),
                ("▒", MAGENTA, BLUE), ("▓", MAGENTA, BLUE), (" ", LGRAY, MAGENTA),
                ("░", RED, MAGENTA), ("▒", RED, MAGENTA), ("▓", RED, MAGENTA),
                (" ", LGRAY, RED), ("░", LRED, RED), ("▒", LRED, RED),
                ("▓", LRED, RED), ("░", YELLOW, RED), ("▒", YELLOW, RED))


def sunset():
    """The sun going down over the sea, a palm against the sky."""
    cv = Canvas(24)
    horizon = 14
    sun = 39
    for y in range(horizon):
        for x in range(WIDTH):
            glow = max(0.0, 1 - abs(x - sun) / 44.0)
            level = (y / (horizon - 1)) ** 1.2 * 13.5 + glow * glow * 4 * y / horizon
            put_step(cv, x, y, dither(SKY_DUSK, level, x, y))
    px = Pixels(WIDTH, 48)

    def sun_colour(x, y):
        if y > 20 and (y // 2) % 2 == 1 and y % 2 == 0:
            return None
        return YELLOW if y < 22 else LRED
    px.disc(sun + 0.5, horizon * 2, 11, sun_colour)
    # An island low on the horizon, and birds.
    for x in range(2, 24):
        hgt = 3.2 * math.sin((x - 2) / 22 * math.pi) + noise(x, 1, 31)
        for y in range(int(horizon * 2 - hgt), horizon * 2):
            px.set(x, y, BLACK)
    # The palm: a leaning trunk and its fronds.
    for t in range(0, 40):
        f = t / 39
        x = 69 - 6 * f * f
        y = 47 - 36 * f
        px.set(int(x), int(y), BLACK)
        px.set(int(x) + 1, int(y), BLACK)
    tx, ty = 63, 11
    for ang, ln in ((3.3, 16), (2.8, 13), (-0.15, 16), (0.4, 13), (-2.5, 10),
                    (-0.8, 10), (1.6, 6), (-1.7, 6)):
        for k in range(ln):
            droop = (k / ln) ** 2 * ln * 0.45
            fx = tx + math.cos(ang) * k * 1.3
            fy = ty + math.sin(ang) * k * 0.6 + droop
            ix, iy = int(round(fx)), int(round(fy))
            px.set(ix, iy, BLACK)
            if k < ln - 2:
                px.set(ix, iy + 1, BLACK)
            # Leaflets hang from the rib.
            if k > 2 and k % 2 == 0:
                px.set(ix, iy + 2, BLACK)
                if k < ln - 3:
                    px.set(ix, iy + 3, BLACK)
    px.onto(cv)
    for (bx, by) in ((18, 4), (22, 3), (26, 5)):
        cv.put(bx, by, "v", BLACK, cv.paper(bx, by))
    # The sea: dark, the sun's road on it breaking up nearer the shore.
    for y in range(horizon, 24):
        d = (y - horizon) / (24 - horizon)
        for x in range(WIDTH):
            n = noise(x, y, 32)
            road = abs(x - sun) < 9 + d * 5 + (n - 0.5) * 6
            if road and n < 0.8:
                c = "▀" if n < 0.3 else ("▄" if n < 0.55 else "─")
                cv.put(x, y, c, YELLOW if n < 0.2 + (1 - d) * 0.3 else LRED,
                       RED if y == horizon else BLUE if d > 0.5 else BLACK)
            elif n < 0.12:
                cv.put(x, y, "─", MAGENTA if d < 0.3 else BLUE)
            else:
                put_step(cv, x, y, dither(SKY_NIGHT, d * 3.2, x, y))
    cv.text(WIDTH - 7, 23, "sunset", DGRAY)
    return encode(cv).buf


NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "grey"]


def colours():
    """A test card: every foreground on every background, the blink bit,
    and the shade ramps the other pieces are drawn with."""
    cv = Canvas(24)
    cv.text(2, 0, "colour card", WHITE)
    cv.text(14, 0, "16 foregrounds  8 backgrounds  blink", DGRAY)
    for f in range(16):
        cv.text(9 + f * 4, 2, " %X " % f, f if f else DGRAY)
    for b in range(8):
        cv.text(1, 3 + b, "%-7s" % NAMES[b], LGRAY)
        for f in range(16):
            cv.text(9 + f * 4, 3 + b, " Ab ", f, b)
            if f == b:
                cv.text(9 + f * 4, 3 + b, " ·· ", f if f else DGRAY, b)
    cv.text(1, 12, "blink", LGRAY)
    for b in range(8):
        cv.text(9 + b * 8, 12, " blink ", WHITE if b != 7 else BLACK, b, blink=True)
    # Ramps: a dark hue rising to its bright twin through the shades.
    for i, hue in enumerate(range(1, 8)):
        y = 14 + i
        cv.text(1, y, "%-7s" % NAMES[hue], LGRAY)
        steps = [("░", hue, BLACK), ("▒", hue, BLACK), ("▓", hue, BLACK),
                 ("█", hue, BLACK), ("░", hue + 8, hue), ("▒", hue + 8, hue),
                 ("▓", hue + 8, hue), ("█", hue + 8, BLACK)]
        for j, (c, f, b) in enumerate(steps):
            cv.text(9 + j * 4, y, c * 4, f, b)
        # And down again into the next darker tone, as a shadow falls.
        dark = [("▓", hue + 8, BLACK), ("▒", hue + 8, BLACK),
                ("░", hue + 8, BLACK), ("░", DGRAY, BLACK)]
        for j, (c, f, b) in enumerate(dark):
            cv.text(41 + j * 4, y, c * 4, f, b)
        cv.text(58, y, "▄▀▄▀▄▀", hue + 8, hue)
        cv.text(65, y, "▐▌▐▌▐▌", hue + 8, hue)
    cv.text(1, 22, "SGR", DGRAY)
    cv.text(5, 22, "0 reset  1 bright  5 blink  30-37 ink  40-47 paper", LGRAY)
    return encode(cv).buf


def charset():
    """The code page 437 glyphs, 20 to FE, that the pieces draw with."""
    cv = Canvas(24)
    cv.text(2, 0, "code page 437", WHITE)
    cv.text(16, 0, "every glyph a file may draw with", DGRAY)
    cv.box(1, 1, 73, 18, BLUE, double=True, lit=LBLUE)
    for c in range(16):
        cv.put(8 + c * 4, 2, "%X" % c, DGRAY)
    for r in range(2, 16):
        y = 3 + r - 2
        cv.text(3, y, "%X_" % r, DGRAY)
        for c in range(16):
            b = r * 16 + c
            if b in (0x25, 0x7F, 0xFF):
                cv.put(8 + c * 4, y, "·", DGRAY)
                continue
            fg = (WHITE if chr(b).isalnum() and b < 0x80 else
                  LGRAY if b < 0x80 else
                  LCYAN if b < 0xB0 else
                  YELLOW if b < 0xE0 else LGREEN)
            cv.put(8 + c * 4, y, b, fg)
    cv.text(3, 19, "·", DGRAY)
    cv.text(5, 19, "25 is the pause mark: never shown.", LGRAY)
    cv.text(5, 20, "7F and FF draw nothing useful; 00-1F are left out.", LGRAY)
    cv.text(3, 21, "B0-DF", YELLOW)
    cv.text(9, 21, "blocks, shades and lines", LGRAY)
    cv.text(35, 21, "80-AF", LCYAN)
    cv.text(41, 21, "accents", LGRAY)
    cv.text(50, 21, "E0-FE", LGREEN)
    cv.text(56, 21, "Greek, maths", LGRAY)
    return encode(cv).buf


def floppy():
    """A 3.5-inch disk with its label, lit from the upper left."""
    cv = Canvas(14)
    x0, y0, x1, y1 = 4, 1, 29, 12
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            cv.put(x, y, " ", LGRAY, BLUE)
    cv.text(x0, y0 - 1, "▄" * (x1 - x0), LBLUE)
    for y in range(y0, y1 + 1):
        cv.put(x0, y, "▌", LBLUE, BLUE)
        cv.put(x1, y, "▐", BLACK, BLUE)
    cv.put(x1, y0, "▄", BLUE, BLACK)            # the cut corner
    cv.text(x0 + 1, y1 + 1, "▀" * (x1 - x0), BLUE)
    # The metal shutter, its window showing the dark disk inside.
    for y in range(y0, y0 + 5):
        for x in range(x0 + 8, x0 + 20):
            u = (x - x0 - 8) / 11
            if u < 0.7:
                cv.put(x, y, " ", LGRAY, LGRAY)
            else:
                cv.put(x, y, "▓", DGRAY, LGRAY)
        cv.put(x0 + 8, y, "▐", WHITE, LGRAY)
    for y in range(y0, y0 + 4):
        cv.put(x0 + 14, y, " ", LGRAY, BLACK)
        cv.put(x0 + 15, y, "▌", DGRAY, BLACK)
    cv.text(x0 + 8, y0 + 4, "▀" * 12, LGRAY, BLUE)
    cv.put(x0 + 2, y0 + 1, "■", BLACK, BLUE)         # write protect
    cv.put(x1 - 2, y1 - 1, "■", BLACK, BLUE)
    # The label, paper white, written on in the crew's hand.
    cv.text(x0 + 3, y0 + 6, "▄" * 19, WHITE, BLUE)
    for y in range(y0 + 7, y1 + 1):
        for x in range(x0 + 3, x0 + 22):
            cv.put(x, y, " ", LGRAY, LGRAY)
        cv.put(x0 + 3, y, "▐", WHITE, LGRAY)
    cv.text(x0 + 5, y0 + 7, "KYX PACK", RED, LGRAY)
    cv.text(x0 + 5, y0 + 8, "disk 1 of 1", BLUE, LGRAY)
    cv.text(x0 + 5, y0 + 10, "─" * 15, DGRAY, LGRAY)
    cv.text(x0 + 5, y0 + 11, "─" * 15, DGRAY, LGRAY)
    cv.text(36, 3, "3½\" disk", WHITE)
    cv.text(36, 4, "1.44 MB  two sides  80 tracks", LGRAY)
    cv.text(36, 6, "the whole pack fits on it", DGRAY)
    cv.text(36, 7, "many times over", DGRAY)
    cv.text(36, 9, "label:", DGRAY)
    cv.text(43, 9, "KYX PACK, disk 1 of 1", LRED)
    return encode(cv).buf


# Drawn as text rows with colour maps: one hex digit a cell for the ink
# (foreground), one for the paper (background, 0-7); a blank is black.
MUG = [
    "      ░    ░          ",
    "       ░  ░           ",
    "      ░   ░▒          ",
    "     ▒   ░            ",
    "      ▒░   ▒          ",
    "  ▄▄▄▄▄▄▄▄▄▄▄▄▄▄      ",
    "  ▐▓███▓▒░▒▓▓▓▓▓▄▄    ",
    "  ▐▓███▓▒░▒▓▓▓▓▓ ▐    ",
    "  ▐▓██kyx░▒▓▓▓▓▓ ▐    ",
    "  ▐▓███▓▒░▒▓▓▓▓▓▀▀    ",
    "  ▐▓███▓▒░▒▓▓▓▓▓      ",
    "  ▐▓███▓▒░▒▓▓▓▓▓      ",
    "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ",
]
MUG_INK = [
    "      8    8          ",
    "       8  8           ",
    "      7   77          ",
    "     7   7            ",
    "      77   7          ",
    "  66666666666666      ",
    "  FFFFFFFF88888877    ",
    "  FFFFFFFF888888 8    ",
    "  FFFF444F888888 8    ",
    "  FFFFFFFF88888888    ",
    "  FFFFFFFF888888      ",
    "  FFFFFFFF888888      ",
    "77777788888888888888  ",
]
MUG_PAPER = [
    "                      ",
    "                      ",
    "                      ",
    "                      ",
    "                      ",
    "   777777777777       ",
    "   7   77777          ",
    "   7   77777          ",
    "   7  777777          ",
    "   7   77777          ",
    "   7   77777          ",
    "   7   77777          ",
    "                      ",
]


def mug():
    """A mug of coffee, steam rising and light from the left."""
    cv = Canvas(13)
    cv.art(4, 0, MUG, MUG_INK, MUG_PAPER)
    cv.text(28, 6, "coffee break", WHITE)
    cv.text(28, 7, "the tall one comes next: mind the pauses", DGRAY)
    return encode(cv).buf


def bye():
    """Goodbye: the logo, then words set beside it with cursor moves, and a
    line typed with a slip and put right."""
    cv = Canvas(7)
    px = Pixels(WIDTH, 14)
    rows = font_rows("BYE!")
    grad = [YELLOW, YELLOW, LRED, LRED, RED]
    for j, row in enumerate(rows):
        for i, k in enumerate(row):
            if k == "#":
                for d in range(2):
                    px.set(4 + i * 2 + d + 1, 2 + j * 2 + 1, DGRAY)
    for j, row in enumerate(rows):
        for i, k in enumerate(row):
            if k == "#":
                for d in range(2):
                    px.set(4 + i * 2 + d, 2 + j * 2, grad[j])
                    px.set(4 + i * 2 + d, 2 + j * 2 + 1, grad[j])
    px.onto(cv)
    out = encode(cv)
    # Up beside the logo, one line of words a row.
    out.colour(attr(LGRAY))
    words = [(WHITE, "that was the pack."), (LGRAY, "draw your own:"),
             (DGRAY, "tools/mkpack.py")]
    out.raw("%s[6A%s[47C" % (ESC, ESC))
    for fg, w in words:
        out.colour(attr(fg))
        out.raw(w)
        out.raw("%s[B%s[%dD" % (ESC, ESC, len(w)))
    out.colour(attr(LGRAY))
    out.raw("%s[3B%s[65D" % (ESC, ESC))
    # A slip of the keys, rubbed out and typed again.
    out.colour(attr(LCYAN))
    out.raw("    thanks for lookign")
    out.raw("%s[2D%s[K" % (ESC, ESC))
    out.raw("ng!")
    out.colour(attr(LGRAY))
    out.raw("\r\n")
    return out.buf


FLAME = ramp(("░", RED, BLACK), ("▒", RED, BLACK), ("▓", LRED, RED),
             ("▒", YELLOW, RED), ("▓", YELLOW, RED), ("█", YELLOW, BLACK),
             ("▓", WHITE, BROWN), ("█", WHITE, BLACK))
SMOKE = ramp(("░", DGRAY, BLACK), ("▒", DGRAY, BLACK), ("▓", DGRAY, LGRAY),
             ("▒", DGRAY, LGRAY), (" ", LGRAY, LGRAY), ("░", WHITE, LGRAY),
             ("▒", WHITE, LGRAY), ("▓", WHITE, LGRAY))


def rocket():
    """A rocket leaving: the craft on the first page, its fire and smoke on
    the next."""
    rows = 42
    cv = Canvas(rows)
    cx = 39
    for y in range(rows):
        for x in range(WIDTH):
            n = noise(x, y, 51)
            if n < 0.03:
                cv.put(x, y, "·" if n < 0.02 else "*", DGRAY if n < 0.012 else LGRAY)
    # A ringed planet far off, lit from the upper left like the rest.
    px = Pixels(WIDTH, 2 * rows)
    px.disc(64, 10, 5.5, lambda x, y: YELLOW if (x - 64) + (y - 10) < -2
            else BROWN)
    # Its ring: the near half crosses the planet, the far half hides.
    for k in range(240):
        t = k / 240 * 2 * math.pi
        x, y = 64 + 11 * math.cos(t), 10 + 2.4 * math.sin(t)
        ix, iy = int(math.floor(x)), int(math.floor(y))
        if math.sin(t) > 0 or px.get(ix, iy) is None:
            px.set(ix, iy, LGRAY if math.cos(t) < 0.3 else DGRAY)
    px.onto(cv)

    nose, shoulder, tail = 2, 11, 29
    for y in range(nose, tail):
        if y < shoulder:
            half = 5.2 * math.sqrt((y - nose + 0.6) / (shoulder - nose))
        else:
            half = 5.2
        x0, x1 = int(round(cx - half)), int(round(cx + half))
        band = RED_BAND if y < shoulder or y > tail - 4 else WHITE_BAND
        for x in range(x0, x1 + 1):
            u = (x - x0) / max(1, x1 - x0)
            put_step(cv, x, y, dither(band, lit(u) * (len(band) - 1), x, y))
    cv.put(cx - 1, nose - 1, "▄", LRED)
    cv.put(cx, nose - 1, "▄", RED)
    # A porthole: dark ring, glass, a glint where the light falls.
    for (x, c, f, b) in ((cx - 2, "▐", DGRAY, LGRAY), (cx - 1, "▀", WHITE, CYAN),
                         (cx, " ", LGRAY, CYAN), (cx + 1, "▌", DGRAY, LGRAY)):
        cv.put(x, 14, c, f, b)
    for (x, c, f, b) in ((cx - 2, "▐", DGRAY, LGRAY), (cx - 1, " ", LGRAY, BLUE),
                         (cx, " ", LGRAY, BLUE), (cx + 1, "▌", DGRAY, LGRAY)):
        cv.put(x, 15, c, f, b)
    for i, c in enumerate("KYX"):
        cv.put(cx - 1, 18 + i * 2, c, RED, LGRAY)
    # Fins, swept back, the left ones catching the light.
    for i in range(8):
        y = tail - 8 + i
        w = 1 + i * 0.55
        for k in range(int(w) + 1):
            cv.put(cx - 6 - k, y, "█" if k < w - 0.5 else "▐", LRED)
            cv.put(cx + 6 + k, y, "█" if k < w - 0.5 else "▌", RED)
    cv.text(cx - 3, tail, "▀▀▀▀▀▀▀", DGRAY)
    cv.text(cx - 2, tail, "▀▀", LGRAY)
    # The fire, hottest at its core.
    for y in range(tail + 1, rows - 4):
        d = (y - tail) / (rows - 4 - tail)
        half = 3.5 + d * 4
        for x in range(int(cx - half) - 1, int(cx + half) + 2):
            u = abs(x - cx + 0.5) / half
            heat = (1 - u) * 1.3 - d * 0.8 + (noise(x, y, 52) - 0.5) * 0.4
            if heat > 0:
                put_step(cv, x, y, dither(FLAME, heat * 8, x, y))
    # Smoke rolling out along the ground, lit from the upper left.
    for y in range(rows - 9, rows - 1):
        for x in range(WIDTH):
            d = abs(x - cx) / 39.0
            top = rows - 3 - (1 - d) * 6 - 2 * math.sin(x * 0.35) - noise(x, 0, 53) * 1.5
            if y < top or (y < rows - 4 and abs(x - cx) < 5):
                continue
            shade = 0.85 - (y - top) * 0.12 - (x - cx) / 90.0 + (noise(x, y, 54) - 0.5) * 0.3
            put_step(cv, x, y, dither(SMOKE, shade * (len(SMOKE) - 1), x, y))
    for x in range(WIDTH):
        cv.put(x, rows - 1, "▀", DGRAY)
    cv.text(WIDTH - 7, rows - 1, "rocket", LGRAY, BLACK)
    return encode(cv, pauses=(24,)).buf


PIECES = [
    ("WELCOME.KYX", welcome, "the title logo, lit from the upper left"),
    ("TOWER.KYX", tower, "a lighthouse by moonlight: 88 rows, 3 pauses"),
    ("NEON.KYX", neon, "a street at night, placed with the cursor"),
    ("CRT.KYX", crt, "an old computer; save and restore the cursor"),
    ("NOTE.KYX", note, "a pinned note; a Ctrl-Z hides what follows"),
    ("SUNSET.KYX", sunset, "the sun going down over the sea"),
    ("ROCKET.KYX", rocket, "lift-off: 42 rows, a pause between craft and fire"),
    ("COLOURS.KYX", colours, "test card: colours, blink, shade ramps"),
    ("CHARSET.KYX", charset, "the code page 437 glyphs"),
    ("FLOPPY.KYX", floppy, "a 3.5-inch disk with its label"),
    ("MUG.KYX", mug, "a coffee break, small"),
    ("BYE.KYX", bye, "goodbye, with cursor moves and a rub-out"),
]


def file_list(files, own_size):
    """The pack's own directory, with each file's size in bytes."""
    cv = Canvas(24)
    cv.text(2, 0, "kyx-pakv demo pack", WHITE)
    cv.text(21, 0, "what is on this disk", DGRAY)
    cv.box(1, 1, 75, 4 + len(files) + 1, CYAN, double=True, lit=LCYAN)
    cv.text(4, 2, "name", LCYAN)
    cv.text(17, 2, "bytes", LCYAN)
    cv.text(25, 2, "what it shows", LCYAN)
    cv.text(2, 3, "─" * 73, CYAN)
    cv.put(1, 3, "╟", LCYAN)
    cv.put(75, 3, "╢", CYAN)
    total = 0
    for i, (name, size, what) in enumerate(files + [("FILES.KYX", own_size,
                                                     "this list")]):
        y = 4 + i
        base, ext = name.split(".")
        cv.text(4, y, base, WHITE)
        cv.text(13, y, ext, LGRAY)
        cv.text(17, y, "%6d" % size, YELLOW)
        cv.text(25, y, what, LGRAY)
        total += size
    y = 5 + len(files) + 1
    cv.text(4, y, "%d files" % (len(files) + 1), LGRAY)
    cv.text(15, y, "%8d" % total, YELLOW)
    cv.text(24, y, "bytes in all, drawn here, by hand and by script", DGRAY)
    cv.text(4, y + 2, "Enter views a file   a key goes on at a pause   Esc leaves", DGRAY)
    return encode(cv).buf


def pack():
    files = [(n, f()) for n, f, _ in PIECES]
    listed = [(n, len(d), w) for (n, d), (_, _, w) in zip(files, PIECES)]
    # The list gives its own size too: settle on a size that holds.
    size = 0
    while True:
        data = file_list(listed, size)
        if len(data) == size:
            break
        size = len(data)
    files.append(("FILES.KYX", data))
    return files


# ---------------------------------------------------------------- main

def check(name, data):
    """What every file must be: 8.3 upper-case name, plain CP437 bytes with
    CR LF line ends, nothing a console would take as a control byte."""
    base, ext = name.split(".")
    assert ext == "KYX" and 1 <= len(base) <= 8 and base.isupper(), name
    body = data.split(b"\x1a")[0]
    assert b"\r\n" not in body.replace(b"\r\n", b""), name
    for b in body:
        assert b >= 0x20 or b in (0x0D, 0x0A, 0x1B), (name, hex(b))
    assert b"\n" not in body.replace(b"\r\n", b""), name + ": bare LF"
    assert b"\r" not in body.replace(b"\r\n", b""), name + ": bare CR"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "demo")
    os.makedirs(outdir, exist_ok=True)
    for name, data in pack():
        check(name, data)
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
