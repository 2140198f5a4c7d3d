#!/usr/bin/env python3
"""Writes the SVG sources of both listing icon sets.

Every icon is drawn on a 32x32 pixel grid and written as an SVG made of
axis-aligned rectangles with crisp edges, so a renderer at 32x32 reproduces
it pixel for pixel (no blur, no half-covered edge pixels that a one-bit GIF
transparency would turn into a fringe).

icons/  - the "classic desktop" set: gradients, gloss, drop shadows.
icons2/ - the "flat" set: one-pixel outlines, flat muted colours, no shadows.

The file icons come from a handful of templates (page + glyph + label band,
executable window, disc) and one table of parameters, so both sets stay
consistent when an extension is added.

Usage: generate.py OUTDIR   (writes OUTDIR/icons/*.svg and OUTDIR/icons2/*.svg)
"""
import math
import os
import sys

SIZE = 32

# ---------------------------------------------------------------- colours

def rgb(h):
    h = h.lstrip('#')
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def hexc(c):
    return '#%02x%02x%02x' % tuple(max(0, min(255, int(round(v)))) for v in c)


def mix(a, b, t):
    a, b = rgb(a), rgb(b)
    return hexc(tuple(a[i] + (b[i] - a[i]) * t for i in range(3)))


def light(c, t):
    return mix(c, '#ffffff', t)


def dark(c, t):
    return mix(c, '#000000', t)


# ---------------------------------------------------------------- canvas

class Canvas:
    def __init__(self):
        self.px = [[None] * SIZE for _ in range(SIZE)]

    def set(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE and c is not None:
            self.px[y][x] = c

    def get(self, x, y):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            return self.px[y][x]
        return None

    def rect(self, x, y, w, h, c):
        for j in range(y, y + h):
            for i in range(x, x + w):
                self.set(i, j, c)

    def vgrad(self, x, y, w, h, top, bottom):
        for j in range(h):
            t = j / (h - 1) if h > 1 else 0
            self.rect(x, y + j, w, 1, mix(top, bottom, t))

    def mask(self, pts, c):
        for (x, y) in pts:
            self.set(x, y, c if not callable(c) else c(x, y))

    def bitmap(self, x, y, rows, palette):
        """rows: strings; each character a key of palette ('.' or ' ' = skip)."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch in palette:
                    self.set(x + i, y + j, palette[ch])

    def svg(self, title):
        out = ['<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" '
               'viewBox="0 0 32 32" shape-rendering="crispEdges">',
               '<title>%s</title>' % title]
        for y in range(SIZE):
            x = 0
            while x < SIZE:
                c = self.px[y][x]
                if c is None:
                    x += 1
                    continue
                n = 1
                while x + n < SIZE and self.px[y][x + n] == c:
                    n += 1
                out.append('<rect x="%d" y="%d" width="%d" height="1" fill="%s"/>' % (x, y, n, c))
                x += n
        out.append('</svg>')
        return '\n'.join(out) + '\n'


def outline_of(pts):
    """The pixels of a shape that touch the outside (4-neighbourhood)."""
    s = set(pts)
    return {(x, y) for (x, y) in s
            if (x - 1, y) not in s or (x + 1, y) not in s or (x, y - 1) not in s or (x, y + 1) not in s}


def disc_pts(cx, cy, r):
    """Pixels whose centres lie inside a circle centred on a pixel corner or centre."""
    pts = set()
    for y in range(SIZE):
        for x in range(SIZE):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                pts.add((x, y))
    return pts


# ---------------------------------------------------------------- 5x7 pixel font

FONT = {
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'B': ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    'C': [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    'D': ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    'E': ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    'F': ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    'G': [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    'H': ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'I': ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    'J': ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    'K': ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    'L': ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    'M': ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    'N': ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'P': ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'S': [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    'T': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    'V': ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    'W': ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    'X': ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    'Y': ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    'Z': ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    '3': ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    '4': ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    '7': ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    '+': ["...", "...", ".#.", "###", ".#.", "...", "..."],
}


def text_width(s):
    return sum(len(FONT[ch][0]) for ch in s) + len(s) - 1


def draw_text(cv, x, y, s, c):
    for ch in s:
        cv.bitmap(x, y, FONT[ch], {'#': c})
        x += len(FONT[ch][0]) + 1


# ---------------------------------------------------------------- styles

class Style:
    """What differs between the two sets: shapes are shared, rendering is not."""


CLASSIC = Style()
CLASSIC.name = 'icons'
CLASSIC.glossy = True
CLASSIC.colours = {
    'grey': '#5f6670', 'red': '#c8171e', 'blue': '#1d4fbf', 'green': '#1d7f34',
    'orange': '#d9540b', 'teal': '#0a7f8a', 'purple': '#7030a8', 'magenta': '#b01870',
    'brown': '#8a5418', 'indigo': '#3a3a9c', 'web': '#c84400', 'slate': '#44505c',
}
CLASSIC.outline = '#5a5e66'

FLAT = Style()
FLAT.name = 'icons2'
FLAT.glossy = False
FLAT.colours = {
    'grey': '#78858f', 'red': '#d9544d', 'blue': '#3f7fc4', 'green': '#3e9e6b',
    'orange': '#e0843a', 'teal': '#2f9c96', 'purple': '#8a68c2', 'magenta': '#cc5c91',
    'brown': '#b08040', 'indigo': '#5a6cc0', 'web': '#d96a3c', 'slate': '#56636e',
}
FLAT.outline = '#3b4a55'

# ---------------------------------------------------------------- page

PAGE = {'icons': (6, 25, 1, 30, 6), 'icons2': (3, 28, 1, 30, 8)}  # left, right, top, bottom, fold


def page_shape(st):
    l, r, t, b, f = PAGE[st.name]
    pts = set()
    for y in range(t, b + 1):
        k = y - t
        xr = r if k >= f else r - f + k
        for x in range(l, xr + 1):
            pts.add((x, y))
    return pts


def draw_page(cv, st, colour=None):
    l, r, t, b, f = PAGE[st.name]
    pts = page_shape(st)
    edge = outline_of(pts)
    if st.glossy:
        cv.mask({(x + 1, y + 1) for (x, y) in pts}, '#a4a8ae')        # drop shadow
        cv.mask(pts, lambda x, y: mix('#ffffff', '#dde3ec', (y - t) / (b - t)))
        cv.mask(edge, st.outline)
        # the turned-down corner, lit from the top left
        for k in range(f):
            for x in range(r - f, r - f + k + 1):
                cv.set(x, t + k, mix('#ffffff', '#b9c0ca', (x - (r - f)) / f))
        for x in range(r - f, r + 1):
            cv.set(x, t + f, st.outline)
        for k in range(f + 1):
            cv.set(r - f, t + k, st.outline)
    else:
        cv.mask(pts, '#ffffff')
        cv.mask(edge, st.outline)
        cv.px[t][l] = None                                         # rounded corner
        for k in range(f):
            for x in range(r - f, r - f + k + 1):
                cv.set(x, t + k, light(colour, 0.7) if colour else '#dfe5ea')
        for x in range(r - f, r + 1):
            cv.set(x, t + f, st.outline)
        for k in range(f + 1):
            cv.set(r - f, t + k, st.outline)


# label band: x0, x1, y0, y1 (inclusive)
BAND = {'icons': (2, 29, 20, 28), 'icons2': (3, 28, 21, 30)}


def draw_band(cv, st, colour, label):
    x0, x1, y0, y1 = BAND[st.name]
    w, h = x1 - x0 + 1, y1 - y0 + 1
    if st.glossy:
        # shadow, dark rim with cut corners, glossy upper half, text with a drop shadow
        for y in range(y0 + 1, y1 + 2):
            for x in range(x0 + 1, x1 + 2):
                if not (x == x1 + 1 and y in (y0 + 1, y1 + 1)):
                    cv.set(x, y, '#7a7e86')
        rim = dark(colour, 0.45)
        cv.rect(x0 + 1, y0, w - 2, h, rim)
        cv.rect(x0, y0 + 1, w, h - 2, rim)
        mid = y0 + 1 + (h - 2) // 2
        cv.vgrad(x0 + 1, y0 + 1, w - 2, mid - y0 - 1, light(colour, 0.4), light(colour, 0.15))
        cv.vgrad(x0 + 1, mid, w - 2, y1 - mid, colour, dark(colour, 0.2))
        tw = text_width(label)
        tx = x0 + (w - tw + 1) // 2
        draw_text(cv, tx + 1, y0 + 2, label, dark(colour, 0.55))
        draw_text(cv, tx, y0 + 1, label, '#ffffff')
    else:
        # the foot of the page itself takes the colour; rounded bottom corners
        cv.rect(x0, y0, w, h, colour)
        cv.px[y1][x0] = cv.px[y1][x1] = None
        tw = text_width(label)
        tx = x0 + (w - tw + 1) // 2
        draw_text(cv, tx, y0 + 2, label, '#ffffff')


# ---------------------------------------------------------------- glyphs
# Each glyph draws inside the page above the band; (gx, gy) is its top-left corner.

def glyph_origin(st):
    # every glyph is at most 16x11 pixels at (gx - 1, gy + 3), centred above the band
    return 9, BAND[st.name][2] - 16


def g_lines(cv, st, colour, rows=None):
    l, r, t, b, f = PAGE[st.name]
    ink = '#8a929c' if st.glossy else '#9aa6ae'
    bottom = (BAND[st.name][2] - 2) if rows is None else rows
    lens = [9, 12, 14, 10, 13, 14, 8, 12, 14, 11, 13, 9]
    for i, y in enumerate(range(t + 3, bottom + 1, 2)):
        x = l + 2
        maxw = (r - 2) - x + 1
        if y <= t + f + 1:
            maxw = (r - f - 2) - x
        cv.rect(x, y, min(lens[i % len(lens)], maxw), 1, ink)


def g_code(cv, st, colour):
    # indented lines in several colours: source text, not prose
    l, r, t, b, f = PAGE[st.name]
    c = st.colours
    if st.glossy:
        inks = [c['blue'], c['slate'], c['red'], c['green'], c['slate'], c['purple'], c['slate']]
    else:
        inks = [colour, '#9aa6ae', light(colour, 0.3), '#9aa6ae', colour, '#9aa6ae', colour]
    rows = [(0, 5, 0), (0, 8, 1), (3, 6, 2), (3, 4, 3), (6, 6, 4), (3, 7, 5), (0, 2, 6)]
    y = t + 3
    for (ind, w, k) in rows:
        if y > BAND[st.name][2] - 2:
            break
        x = l + 2 + ind
        cv.rect(x, y, w, 1, inks[k])
        if k in (1, 3, 5):
            cv.rect(x + w + 1, y, 3, 1, inks[(k + 3) % len(inks)])
        y += 2


def g_markup(cv, st, colour):
    gx, gy = glyph_origin(st)
    ink = dark(colour, 0.15) if st.glossy else colour
    rows = ["...##......#.##...",
            "..##......##..##..",
            ".##.......#....##.",
            "##.......##.....##",
            ".##......#.....##.",
            "..##....##....##..",
            "...##...#....##..."]
    rows = [r.replace('#', 'x') for r in rows]
    cv.bitmap(gx - 1, gy + 6, rows, {'x': ink})


def g_shell(cv, st, colour):
    gx, gy = glyph_origin(st)
    w, h = 15, 10
    x, y = gx, gy + 4
    if st.glossy:
        cv.vgrad(x, y, w, h, '#3a4250', '#10141a')
        cv.rect(x, y, w, 2, '#8a96a8')
        edge = outline_of({(i, j) for i in range(x, x + w) for j in range(y, y + h)})
        cv.mask(edge, '#1c2028')
        prompt = '#5cf05c'
    else:
        cv.rect(x, y, w, h, st.outline)
        cv.rect(x + 1, y + 1, w - 2, h - 2, '#ffffff')
        cv.rect(x, y, w, 2, st.outline)
        prompt = colour
    cv.bitmap(x + 2, y + 3, ["#..", ".#.", "..#", ".#.", "#.."], {'#': prompt})
    cv.rect(x + 6, y + 7, 4, 1, prompt)


def g_image(cv, st, colour):
    gx, gy = glyph_origin(st)
    x, y, w, h = gx - 1, gy + 3, 16, 11
    if st.glossy:
        cv.rect(x, y, w, h, '#4a4a4a')
        cv.vgrad(x + 1, y + 1, w - 2, h - 2, '#4aa0f0', '#c8e6ff')
        sun, hill1, hill2 = '#ffd21e', '#2e9a2e', '#1f7020'
    else:
        cv.rect(x, y, w, h, colour)
        cv.rect(x + 1, y + 1, w - 2, h - 2, '#ffffff')
        sun, hill1, hill2 = '#f0b83c', light(colour, 0.35), colour
    cv.bitmap(x + 10, y + 2, [".##.", "####", "####", ".##."], {'#': sun})
    cv.bitmap(x + 1, y + 4, [
        "...#..........",
        "..###.........",
        ".#####...#....",
        "#######.###...",
        "##############",
        "##############",
    ], {'#': hill2})
    cv.bitmap(x + 1, y + 6, [
        "........#.....",
        ".......###....",
        "......#####...",
        ".....#########",
    ], {'#': hill1})


def g_audio(cv, st, colour):
    gx, gy = glyph_origin(st)
    ink = colour
    rows = ["...########",
            "...########",
            "...#......#",
            "...#......#",
            "...#......#",
            "...#......#",
            ".###....###",
            "####...####",
            "####...####",
            ".##.....##."]
    if st.glossy:
        cv.bitmap(gx + 3, gy + 5, rows, {'#': dark(ink, 0.45)})
        cv.bitmap(gx + 2, gy + 4, rows, {'#': ink})
        cv.bitmap(gx + 2, gy + 4, ["", "", "", "", "", "", "", ".#.......#.", ".#.......#."], {'#': light(ink, 0.5)})
    else:
        cv.bitmap(gx + 2, gy + 4, rows, {'#': ink})


def g_video(cv, st, colour):
    gx, gy = glyph_origin(st)
    x, y, w, h = gx - 1, gy + 3, 16, 11
    frame = '#26282c' if st.glossy else st.outline
    cv.rect(x, y, w, h, frame)
    for i in range(x + 1, x + w - 1, 3):
        cv.rect(i, y + 1, 2, 1, '#e8e8e8')
        cv.rect(i, y + h - 2, 2, 1, '#e8e8e8')
    if st.glossy:
        cv.vgrad(x + 1, y + 3, w - 2, h - 6, light(colour, 0.35), dark(colour, 0.25))
        tri = '#ffffff'
    else:
        cv.rect(x + 1, y + 3, w - 2, h - 6, colour)
        tri = '#ffffff'
    cv.bitmap(x + 6, y + 3, ["#...", "##..", "###.", "##..", "#..."], {'#': tri})


def g_zipper(cv, st, colour):
    l, r, t, b, f = PAGE[st.name]
    cx = (l + r) // 2 - 3
    tooth = '#707070' if st.glossy else st.outline
    for y in range(t + 1, BAND[st.name][2] - 4):
        if y % 2:
            cv.rect(cx - 1, y, 2, 1, tooth)
        else:
            cv.rect(cx + 1, y, 2, 1, tooth)
    py = BAND[st.name][2] - 5
    if st.glossy:
        cv.rect(cx - 1, py, 4, 4, '#505050')
        cv.rect(cx, py + 1, 2, 2, '#d8d8d8')
    else:
        cv.rect(cx - 1, py, 4, 4, colour)
        cv.rect(cx, py + 1, 2, 2, '#ffffff')


def g_grid(cv, st, colour):
    gx, gy = glyph_origin(st)
    x, y, w, h = gx - 1, gy + 4, 16, 10
    line = dark(colour, 0.1) if st.glossy else colour
    cv.rect(x, y, w, h, line)
    for j in range(y + 1, y + h - 1, 3):
        for i in range(x + 1, x + w - 1, 5):
            head = j == y + 1
            c = (light(colour, 0.45) if st.glossy else light(colour, 0.55)) if head else '#ffffff'
            cv.rect(i, j, 4, 2, c)


def g_slides(cv, st, colour):
    gx, gy = glyph_origin(st)
    x, y, w, h = gx - 1, gy + 3, 16, 11
    cv.rect(x, y, w, h, st.outline if not st.glossy else dark(colour, 0.3))
    cv.rect(x + 1, y + 1, w - 2, h - 2, '#ffffff')
    cv.rect(x + 2, y + 2, 7, 1, colour)
    bars = [(3, 4), (6, 6), (9, 3), (12, 5)]
    c = st.colours
    cols = [colour, c['blue'], c['green'], colour]
    for (i, (bx, bh)) in enumerate(bars):
        top = y + h - 2 - bh
        if st.glossy:
            cv.vgrad(x + bx - 1, top, 2, bh, light(cols[i], 0.3), dark(cols[i], 0.2))
        else:
            cv.rect(x + bx - 1, top, 2, bh, cols[i])


GLYPHS = {
    'lines': g_lines, 'code': g_code, 'markup': g_markup, 'shell': g_shell,
    'image': g_image, 'audio': g_audio, 'video': g_video, 'zip': g_zipper,
    'grid': g_grid, 'slides': g_slides,
}

# ---------------------------------------------------------------- templates


def t_document(st, glyph, colour, label):
    cv = Canvas()
    draw_page(cv, st, colour)
    GLYPHS[glyph](cv, st, colour)
    if label:
        draw_band(cv, st, colour, label)
    return cv


def t_generic(st):
    cv = Canvas()
    draw_page(cv, st)
    l, r, t, b, f = PAGE[st.name]
    g_lines(cv, st, None, rows=b - 3)
    if not st.glossy:
        cv.px[b][l] = cv.px[b][r] = None
    return cv


def t_program(st, glyph, colour, label):
    """An application window with a label band."""
    cv = Canvas()
    x, y, w, h = 2, 3, 28, 21
    if st.glossy:
        cv.rect(x + 1, y + 1, w, h, '#9a9ea6')
        cv.rect(x, y, w, h, '#2a3a64')
        cv.vgrad(x + 1, y + 1, w - 2, 5, '#6c9cf0', '#1c4cb8')
        cv.vgrad(x + 1, y + 6, w - 2, h - 7, '#f4f6fa', '#c8d0dc')
        for i, c in enumerate(['#f0c020', '#40c040', '#e04030']):
            cv.rect(x + w - 11 + i * 3, y + 2, 2, 2, c)
    else:
        cv.rect(x, y, w, h, st.outline)
        cv.rect(x + 1, y + 1, w - 2, 5, colour)
        cv.rect(x + 1, y + 6, w - 2, h - 7, '#ffffff')
        cv.rect(x, y + 6, w, 1, st.outline)
        for i in range(3):
            cv.rect(x + w - 11 + i * 3, y + 2, 2, 2, '#ffffff')
    # a gear in the window body: this program runs
    gear = disc_pts(10.5, 13.5, 4.3)
    teeth = {(10, 8), (10, 19), (5, 13), (15, 13), (6, 9), (14, 9), (6, 17), (14, 17)}
    gc = colour if not st.glossy else '#6a7280'
    cv.mask(gear | teeth, gc)
    cv.mask(disc_pts(10.5, 13.5, 1.6), '#ffffff' if not st.glossy else '#e8ecf2')
    cv.rect(18, 10, 9, 1, '#a0a8b4')
    cv.rect(18, 12, 7, 1, '#a0a8b4')
    draw_band(cv, st, colour, label)
    return cv


def t_disc(st, glyph, colour, label):
    cv = Canvas()
    cx, cy, rad = 16.0, 13.0, 12.5
    d = disc_pts(cx, cy, rad)
    hole = disc_pts(cx, cy, 2.5)
    ring = disc_pts(cx, cy, 4.6)
    if st.glossy:
        cv.mask({(x + 1, y + 1) for (x, y) in d}, '#a4a8ae')

        def shade(x, y):
            a = math.atan2(y + 0.5 - cy, x + 0.5 - cx)
            t = 0.5 + 0.5 * math.cos(2 * a + 0.8)
            rr = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / rad
            base = mix('#b8c0cc', '#f8fbff', t)
            return mix(base, '#d0b8e8', 0.25 * rr) if (x + y) % 7 else mix(base, '#b0e0f0', 0.3)
        cv.mask(d, shade)
        cv.mask(outline_of(d), '#6a707a')
        cv.mask(ring, '#e4e8ee')
        cv.mask(outline_of(ring), '#9aa0aa')
    else:
        cv.mask(d, '#e9eef2')
        cv.mask(outline_of(d), st.outline)
        cv.mask(outline_of(ring), st.outline)
        cv.mask({(x, y) for (x, y) in ring if (x, y) not in outline_of(ring)}, '#ffffff')
    for p in hole:
        cv.px[p[1]][p[0]] = None
    draw_band(cv, st, colour, label)
    return cv


# ---------------------------------------------------------------- folders

def draw_folder(cv, st):
    if st.glossy:
        line = '#8a5a00'
        cv.rect(3, 6, 10, 3, line)                               # tab
        cv.rect(4, 7, 8, 2, '#f0c040')
        cv.rect(3, 8, 27, 20, '#a4a8ae')                         # shadow
        cv.rect(2, 8, 27, 19, line)                              # back
        cv.vgrad(3, 9, 25, 17, '#e8b428', '#c08a10')
        # front panel, a little lower and lit from above
        cv.rect(2, 12, 27, 15, line)
        cv.vgrad(3, 13, 25, 13, '#ffe88c', '#f0b030')
        cv.rect(3, 13, 25, 1, '#fff8d8')
        cv.rect(3, 26, 26, 1, line)
    else:
        line = st.outline
        body = '#6f9fc8'
        cv.rect(3, 6, 10, 3, line)
        cv.rect(4, 7, 8, 2, body)
        cv.rect(2, 8, 28, 20, line)
        cv.rect(3, 9, 26, 18, dark(body, 0.12))
        cv.rect(2, 12, 28, 16, line)
        cv.rect(3, 13, 26, 14, body)


def draw_globe(cv, st, cx, cy, r):
    d = disc_pts(cx, cy, r)
    land = {(0, -4), (1, -4), (-1, -3), (0, -3), (1, -3), (2, -3), (-2, -2), (-1, -2), (0, -2), (1, -2),
            (-3, -1), (-2, -1), (-1, -1), (0, -1), (-2, 0), (-1, 0), (3, 0), (4, 0), (2, 1), (3, 1), (4, 1),
            (2, 2), (3, 2), (-1, 3), (0, 3), (1, 3), (2, 3), (0, 4), (1, 4)}
    ox, oy = int(cx), int(cy)
    if st.glossy:
        cv.mask({(x + 1, y + 1) for (x, y) in d}, '#6a6e76')

        def sea(x, y):
            rr = math.hypot(x + 0.5 - (cx - 2), y + 0.5 - (cy - 2)) / (r * 1.6)
            return mix('#7ec8ff', '#1040b0', min(1, rr))
        cv.mask(d, sea)
        cv.mask({(ox + a, oy + b) for (a, b) in land if (ox + a, oy + b) in d},
                lambda x, y: mix('#60d060', '#207a20', min(1, (x - cx + y - cy + 8) / 14)))
        cv.mask(outline_of(d), '#0c2a70')
        cv.set(ox - 3, oy - 4, '#ffffff')
        cv.set(ox - 4, oy - 3, '#e0f0ff')
    else:
        # line-drawn globe: rim, one meridian ellipse and the equator
        ink = st.colours['blue']
        cv.mask(d, '#ffffff')
        cv.mask(d, '#e4eef8')
        ell = {(x, y) for (x, y) in d if ((x + 0.5 - cx) / (r * 0.45)) ** 2 + ((y + 0.5 - cy) / r) ** 2 <= 1}
        cv.mask(outline_of(ell), ink)
        cv.mask({(x, y) for (x, y) in d if y == oy}, ink)
        cv.mask(outline_of(d), st.outline)


def draw_padlock(cv, st, x, y):
    """Shackle and body, 9 wide and 12 tall, with (x, y) the top-left corner."""
    shackle = ["..#####..",
               ".##...##.",
               ".#.....#.",
               ".#.....#.",
               ".#.....#."]
    if st.glossy:
        cv.bitmap(x, y, shackle, {'#': '#50545c'})
        cv.bitmap(x + 1, y + 1, ["..###..", ".#...#."], {'#': '#c8ccd4'})
        cv.rect(x + 1, y + 5, 9, 8, '#6a6e76')
        cv.rect(x, y + 4, 9, 8, '#7a4a00')
        cv.vgrad(x + 1, y + 5, 7, 6, '#ffe070', '#d09010')
        cv.rect(x + 1, y + 5, 7, 1, '#fff4c0')
        cv.bitmap(x + 3, y + 6, ["###", "###", ".#.", ".#."], {'#': '#5a3400'})
    else:
        cv.bitmap(x, y, shackle, {'#': st.outline})
        cv.rect(x, y + 4, 9, 8, st.outline)
        cv.rect(x + 1, y + 5, 7, 6, '#e8b84a')
        cv.bitmap(x + 3, y + 6, ["###", "###", ".#.", ".#."], {'#': st.outline})


def t_folder(st, variant):
    cv = Canvas()
    draw_folder(cv, st)
    if variant in ('shared', 'auth'):
        draw_globe(cv, st, 23.0, 22.0, 7.5)
    if variant == 'auth':
        draw_padlock(cv, st, 9, 18)
    return cv


# ---------------------------------------------------------------- the table

# name: (template, glyph, colour key, label)
FILES = {
    'txt': ('document', 'lines', 'grey', 'TXT'),
    'pdf': ('document', 'lines', 'red', 'PDF'),
    'doc': ('document', 'lines', 'blue', 'DOC'),
    'docx': ('document', 'lines', 'blue', 'DOCX'),
    'xls': ('document', 'grid', 'green', 'XLS'),
    'xlsx': ('document', 'grid', 'green', 'XLSX'),
    'ppt': ('document', 'slides', 'orange', 'PPT'),
    'html': ('document', 'markup', 'web', 'HTML'),
    'htm': ('document', 'markup', 'web', 'HTM'),
    'xml': ('document', 'markup', 'teal', 'XML'),
    'js': ('document', 'code', 'brown', 'JS'),
    'css': ('document', 'code', 'indigo', 'CSS'),
    'c': ('document', 'code', 'slate', 'C'),
    'cpp': ('document', 'code', 'indigo', 'C++'),
    'py': ('document', 'code', 'blue', 'PY'),
    'sh': ('document', 'shell', 'slate', 'SH'),
    'jpg': ('document', 'image', 'teal', 'JPG'),
    'jpeg': ('document', 'image', 'teal', 'JPG'),
    'png': ('document', 'image', 'teal', 'PNG'),
    'gif': ('document', 'image', 'teal', 'GIF'),
    'bmp': ('document', 'image', 'teal', 'BMP'),
    'mp3': ('document', 'audio', 'purple', 'MP3'),
    'wav': ('document', 'audio', 'purple', 'WAV'),
    'ogg': ('document', 'audio', 'purple', 'OGG'),
    'avi': ('document', 'video', 'magenta', 'AVI'),
    'mp4': ('document', 'video', 'magenta', 'MP4'),
    'mkv': ('document', 'video', 'magenta', 'MKV'),
    'zip': ('document', 'zip', 'brown', 'ZIP'),
    'rar': ('document', 'zip', 'brown', 'RAR'),
    '7z': ('document', 'zip', 'brown', '7Z'),
    'gz': ('document', 'zip', 'brown', 'GZ'),
    'tar': ('document', 'zip', 'brown', 'TAR'),
    'exe': ('program', None, 'blue', 'EXE'),
    'iso': ('disc', None, 'slate', 'ISO'),
}

TEMPLATES = {'document': t_document, 'program': t_program, 'disc': t_disc}


def icons_of(st):
    yield 'folder', t_folder(st, 'plain')
    yield 'folder2', t_folder(st, 'shared')
    yield 'folder2auth', t_folder(st, 'auth')
    yield 'file', t_generic(st)
    for name, (tpl, glyph, ck, label) in FILES.items():
        yield name, TEMPLATES[tpl](st, glyph, st.colours[ck], label)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: generate.py OUTDIR')
    for st in (CLASSIC, FLAT):
        d = os.path.join(sys.argv[1], st.name)
        os.makedirs(d, exist_ok=True)
        for name, cv in icons_of(st):
            with open(os.path.join(d, name + '.svg'), 'w') as f:
                f.write(cv.svg(name))


if __name__ == '__main__':
    main()
