"""Small helpers shared by the payload generators: running the external
tools, drawing with ImageMagick and a few geometry helpers."""

import math
import subprocess

CONVERT = "/usr/bin/convert"  # the first `convert` on PATH may not be ImageMagick
SOX = "sox"
LAME = "lame"
ESPEAK = "espeak-ng"

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONT_BOLD = FONT_DIR + "DejaVuSans-Bold.ttf"
FONT_REGULAR = FONT_DIR + "DejaVuSans.ttf"

# Supersampling factor for drawings that are scaled down afterwards; gives
# clean anti-aliased edges at small sizes.
SUPERSAMPLE = 4


def run(args, stdin=None):
    """Run a tool, fail loudly, return its standard output as bytes."""
    args = [a if isinstance(a, str) else str(a) for a in args]
    result = subprocess.run(args, input=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (
            args[0], result.returncode, result.stderr.decode(errors="replace")))
    return result.stdout


def rgb(hex_colour):
    """'#rrggbb' -> (r, g, b)."""
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def hexc(colour):
    """(r, g, b) -> '#rrggbb'."""
    return "#%02x%02x%02x" % tuple(colour)


def mix(a, b, t):
    """Blend two '#rrggbb' colours: t=0 gives a, t=1 gives b."""
    ca, cb = rgb(a), rgb(b)
    return hexc(round(x + (y - x) * t) for x, y in zip(ca, cb))


# --- polygons ---------------------------------------------------------------

def arc_points(cx, cy, radius, a0, a1, steps):
    """Points on a circle from angle a0 to a1 (degrees, y axis down)."""
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))
    return pts


def round_capped_band(cx, cy, r_mid, half_width, a0, a1, steps=96):
    """A curved bar: the ring segment between r_mid-half_width and
    r_mid+half_width from angle a0 to a1, with round ends."""
    outer = arc_points(cx, cy, r_mid + half_width, a0, a1, steps)
    inner = arc_points(cx, cy, r_mid - half_width, a1, a0, steps)
    pts = list(outer)
    pts += _cap(cx, cy, r_mid, half_width, a1, +1)
    pts += inner
    pts += _cap(cx, cy, r_mid, half_width, a0, -1)
    return pts


def _cap(cx, cy, r_mid, hw, angle, direction):
    """Half circle closing a band at `angle`; direction +1 runs from the
    outer edge to the inner one bulging forward, -1 from inner to outer
    bulging backward."""
    a = math.radians(angle)
    ur = (math.cos(a), math.sin(a))
    ut = (-math.sin(a), math.cos(a))
    mx, my = cx + r_mid * ur[0], cy + r_mid * ur[1]
    pts = []
    steps = 16
    for i in range(1, steps):
        t = math.pi * i / steps
        if direction > 0:
            k_r, k_t = math.cos(t), math.sin(t)
        else:
            k_r, k_t = -math.cos(t), -math.sin(t)
        pts.append((mx + hw * (k_r * ur[0] + k_t * ut[0]),
                    my + hw * (k_r * ur[1] + k_t * ut[1])))
    return pts


def mvg_polygon(points, scale=1.0, dx=0.0, dy=0.0):
    return "polygon " + " ".join(
        "%.2f,%.2f" % (dx + x * scale, dy + y * scale) for x, y in points)


# --- ImageMagick ------------------------------------------------------------

def render_rgba(width, height, mvg, background="none", supersample=SUPERSAMPLE):
    """Draw `mvg` (coordinates already multiplied by `supersample`) on a
    canvas `supersample` times the size and return width*height RGBA bytes
    after an area-averaging reduction."""
    big = "%dx%d" % (width * supersample, height * supersample)
    return run([CONVERT, "-size", big, "xc:" + background, "-draw", mvg,
                "-filter", "Box", "-resize", "%dx%d!" % (width, height),
                "-depth", "8", "rgba:-"])


def render_gray(width, height, mvg, blur_sigma, supersample=SUPERSAMPLE):
    """Draw `mvg` white on black, blur it (sigma in final pixels) and return
    width*height grey bytes; used as a soft mask."""
    big = "%dx%d" % (width * supersample, height * supersample)
    return run([CONVERT, "-size", big, "xc:black", "-draw", mvg,
                "-blur", "0x%g" % (blur_sigma * supersample),
                "-filter", "Box", "-resize", "%dx%d!" % (width, height),
                "-colorspace", "Gray", "-depth", "8", "gray:-"])
