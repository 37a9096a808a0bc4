"""The companion's emblem - a laughing face in profile (an open ring with one
eye and a wide-open mouth) followed by three curved sound-wave bars - and
the two pictures made from it: the window logo (24-bit BMP on the disc's
yellow) and the program icon (32-bit icon images with alpha)."""

import struct

from tools import (SUPERSAMPLE, arc_points, mvg_polygon, render_gray,
                   render_rgba, rgb, round_capped_band)

# Design units; the face's centre sits at the origin of the wave arcs.
FACE_X, FACE_Y = 38.0, 50.0
UPPER_LIP, JAW = -24.0, 46.0       # the mouth opens between these angles
WAVE_AXIS = 7.0                    # the waves leave the mouth at this angle
WAVE_RADII = (44.0, 55.5, 67.0)
WAVE_HALF_SPANS = (27.0, 32.0, 37.0)


def shapes(weight=1.0, spread=1.0):
    """Polygons of the emblem. `weight` thickens the strokes and `spread`
    widens the gaps between the waves, both for tiny sizes."""
    face_hw = 5.5 * weight
    wave_hw = 3.4 * weight
    polys = [round_capped_band(FACE_X, FACE_Y, 26.5, face_hw,
                               JAW, UPPER_LIP + 360.0, steps=160)]
    eye_r = 4.2 * (1 + (weight - 1) * 0.6)
    polys.append(arc_points(FACE_X + 5.0, FACE_Y - 13.0, eye_r, 0, 360, 40)[:-1])
    for radius, half in zip(WAVE_RADII, WAVE_HALF_SPANS):
        radius = 32.0 + (radius - 32.0) * spread
        polys.append(round_capped_band(FACE_X, FACE_Y, radius, wave_hw,
                                       WAVE_AXIS - half, WAVE_AXIS + half))
    return polys


def _fit(polys, width, height, margin):
    """Scale and offset that centre the polygons in the box."""
    xs = [x for p in polys for x, _ in p]
    ys = [y for p in polys for _, y in p]
    bw, bh = max(xs) - min(xs), max(ys) - min(ys)
    scale = min((width - 2 * margin) / bw, (height - 2 * margin) / bh)
    dx = (width - bw * scale) / 2 - min(xs) * scale
    dy = (height - bh * scale) / 2 - min(ys) * scale
    return scale, dx, dy


def _draw(polys, scale, dx, dy, passes):
    """MVG for the polygons drawn once per (fill, stroke, stroke width) pass,
    at supersampled coordinates."""
    ss = SUPERSAMPLE
    lines = ["stroke-linejoin round"]
    for fill, stroke, width in passes:
        lines.append("fill %s" % (("'%s'" % fill) if fill else "none"))
        lines.append("stroke %s" % (("'%s'" % stroke) if stroke else "none"))
        lines.append("stroke-width %.2f" % (width * ss))
        for p in polys:
            lines.append(mvg_polygon(p, scale * ss, dx * ss, dy * ss))
    return "\n".join(lines)


# --- the logo -----------------------------------------------------------------

LOGO_W, LOGO_H = 142, 111
GROUND = (233, 211, 23)          # the disc's yellow
GLOW = (255, 246, 160)           # lighter yellow halo
FILL = "#f8e46c"
SILVER_DARK = "#8e9196"
SILVER_LIGHT = "#e2e4e7"


def logo_pixels():
    polys = shapes()
    scale, dx, dy = _fit(polys, LOGO_W, LOGO_H, margin=12)
    emblem = render_rgba(LOGO_W, LOGO_H, _draw(polys, scale, dx, dy, [
        (FILL, SILVER_DARK, 2.8),
        (None, SILVER_LIGHT, 1.1),
    ]))
    halo = render_gray(LOGO_W, LOGO_H, _draw(polys, scale, dx, dy, [
        ("white", "white", 5.0),
    ]), blur_sigma=3.2)
    rows = []
    for y in range(LOGO_H):
        row = []
        for x in range(LOGO_W):
            i = y * LOGO_W + x
            g = min(1.0, halo[i] / 255.0 * 1.5) * 0.9
            base = [c + (h - c) * g for c, h in zip(GROUND, GLOW)]
            r, gr, b, a = emblem[4 * i:4 * i + 4]
            al = a / 255.0
            px = [round(bc * (1 - al) + ec * al) for bc, ec in zip(base, (r, gr, b))]
            if x in (0, LOGO_W - 1) or y in (0, LOGO_H - 1):
                px = list(GROUND)      # the picture must merge into the disc
            row.append(tuple(px))
        rows.append(row)
    return rows


def bmp_bytes(rows):
    """24-bit BI_RGB bitmap file, bottom-up, rows padded to 4 bytes."""
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0,
                       len(data), 3780, 3780, 0, 0)
    offset = 14 + len(info)
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return head + info + bytes(data)


# --- the icon -----------------------------------------------------------------

ICON_SIZES = (48, 32, 16)
ICON_FILL = "#ffd61a"
# (stroke weight, wave spread, outline width in pixels, margin) per size
ICON_STYLE = {48: (1.0, 1.1, 1.5, 1.0), 32: (1.15, 1.1, 1.2, 0.5)}

# At 16 pixels the drawn emblem turns to mush, so that size is pixel art:
# "Y" marks the yellow pixels; a one-pixel black outline is added around them.
ICON_16 = """
................
................
............Y...
...YYY.......Y..
..YYYYY...Y...Y.
.YY...YY...Y..Y.
.YY.Y....Y..Y.Y.
.YY.......Y.Y.Y.
.YY.......Y.Y.Y.
.YY......Y..Y.Y.
.YY...YY...Y..Y.
..YYYYY...Y...Y.
...YYY.......Y..
............Y...
................
................
""".split()


def _pixel_art_rgba(art, fill):
    size = len(art)
    yellow = [[c == "Y" for c in row] for row in art]
    out = bytearray()
    for y in range(size):
        for x in range(size):
            if yellow[y][x]:
                out += bytes(fill) + b"\xff"
                continue
            near = any(yellow[y + dy][x + dx]
                       for dy in (-1, 0, 1) for dx in (-1, 0, 1)
                       if 0 <= y + dy < size and 0 <= x + dx < size)
            out += b"\0\0\0\xff" if near else b"\0\0\0\0"
    return bytes(out)


def icon_image(size):
    """RGBA bytes of one icon size: yellow shapes with a black outline on a
    transparent ground."""
    if size == 16:
        return _pixel_art_rgba(ICON_16, rgb(ICON_FILL))
    weight, spread, outline, margin = ICON_STYLE[size]
    polys = shapes(weight, spread)
    scale, dx, dy = _fit(polys, size, size, margin + outline)
    # all outlines first, then all fills: neighbouring bars share one outline
    return render_rgba(size, size, _draw(polys, scale, dx, dy, [
        ("black", "black", 2 * outline),
        (ICON_FILL, None, 0),
    ]))


def ico_entry_bytes(size, rgba):
    """One icon image: BITMAPINFOHEADER (double height), BGRA rows
    bottom-up, then the 1-bit AND mask (1 = transparent)."""
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        bits = 0
        mrow = bytearray()
        for x in range(size):
            r, g, b, a = rgba[4 * (y * size + x):4 * (y * size + x) + 4]
            xor += bytes((b, g, r, a))
            bits = (bits << 1) | (1 if a == 0 else 0)
            if x % 8 == 7:
                mrow.append(bits)
                bits = 0
        if size % 8:
            mrow.append(bits << (8 - size % 8))
        mrow += b"\0" * (mask_stride - len(mrow))
        mask += mrow
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def ico_bytes(images):
    """images: list of (size, entry bytes) in directory order."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                           len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


def write_logo(path):
    data = bmp_bytes(logo_pixels())
    with open(path, "wb") as f:
        f.write(data)


def write_icon(path):
    images = [(s, ico_entry_bytes(s, icon_image(s))) for s in ICON_SIZES]
    with open(path, "wb") as f:
        f.write(ico_bytes(images))
