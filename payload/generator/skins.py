"""The five skin archives: their pictures (drawn with ImageMagick), their
skin.properties text and the zip container, written byte by byte."""

import datetime
import os
import struct
import zlib

from tools import (CONVERT, FONT_BOLD, FONT_REGULAR,
                   SUPERSAMPLE, mix, mvg_polygon, render_rgba,
                   round_capped_band, run)


class Skin:
    def __init__(self, line, title, author, keywords, written, palette,
                 display, tray_foreground=None, tray_background=None,
                 comment=None):
        self.line = line                      # manifest line, "{guid}.zip"
        self.title = title
        self.author = author
        self.keywords = keywords              # list of phrases
        self.written = written                # (datetime, zone name)
        self.palette = palette
        self.display = display                # (background, foreground) as written
        self.tray_foreground = tray_foreground
        self.tray_background = tray_background
        self.comment = comment

    @property
    def skin_id(self):
        return self.line[:-len(".zip")]


def _palette(dark, mid, light, accent, ink, record):
    return dict(dark=dark, mid=mid, light=light, accent=accent, ink=ink,
                record=record)


SKINS = [
    Skin("{0d63b46d-b0df-46ff-bf73-d516d33bd81c}.zip", "Harbour Blue",
         "Brimlet Design Studio", ["blue", "calm", "harbour", "evening sea"],
         (datetime.datetime(2009, 2, 17, 10, 42, 15), "CET"),
         _palette("#1c3550", "#2f5f8a", "#8fc1e3", "#f2c14e", "#eaf4fb", "#e5533d"),
         ("0E2233", "9FE3FF"), tray_foreground="E8F4FC"),
    Skin("{2d02ffee-c944-41a7-8ba8-b044fcce4a2f}.zip", "Moss and Stone",
         "Ida Varnholm", ["green", "forest", "moss", "quiet corner"],
         (datetime.datetime(2009, 3, 9, 16, 5, 48), "CET"),
         _palette("#2b3a2a", "#56744a", "#b8d4a0", "#e8d9a8", "#f4f7ee", "#d9573b"),
         ("1B2619", "c8f08f")),
    Skin("{947455a0-ac17-410d-be8c-576ded00416f}.zip", "Ember Glow!",
         "Brimlet Design Studio", ["orange", "warm", "fire", "autumn glow"],
         (datetime.datetime(2009, 4, 21, 9, 13, 30), "CEST"),
         _palette("#4a1c10", "#a8431f", "#f5a25d", "#ffe08a", "#fff3e6", "#ffe08a"),
         ("2A0F08", "FFB347"), comment="Warm colours for cold mornings!"),
    Skin("{abbcfaf7-004b-47c9-8f75-79f5d98b124f}.zip", "Slate Night",
         "Tomas Elberg", ["dark", "grey", "teal", "night shift", "high contrast"],
         (datetime.datetime(2009, 5, 6, 21, 37, 2), "CEST"),
         _palette("#22262b", "#3c434b", "#8a96a3", "#3fd0c9", "#e6edf3", "#ff5a5a"),
         ("101316", "5ff0e6"), tray_foreground="5FF0E6", tray_background="22262B"),
    Skin("{bcb57100-a503-480b-92a1-2b94db0f8751}.zip", "Lilac Evening",
         "Mira Solberg", ["violet", "pink", "lilac", "soft light"],
         (datetime.datetime(2009, 6, 12, 11, 58, 44), "CEST"),
         _palette("#3b2a4f", "#6e5190", "#d4b8ec", "#ff9ec7", "#fbf5ff", "#ff6f91"),
         ("21172D", "F3C6FF")),
]

# Member name, pixel size (None for the text), file kind.
MEMBERS = [
    ("skin.properties", None, "text"),
    ("TrayButtonUp.jpg", (181, 50), "jpeg"),
    ("TrayButtonDown.jpg", (181, 50), "jpeg"),
    ("imgShort.jpg", (362, 354), "jpeg"),
    ("imgLongTop.jpg", (362, 166), "jpeg"),
    ("imgLongUpper.jpg", (362, 190), "jpeg"),
    ("imgLongLower.jpg", (362, 184), "jpeg"),
    ("imgLongMedium.png", (362, 1), "rgb"),
    ("imgHeadPhones.png", (21, 17), "rgba"),
    ("btnPlay.jpg", (176, 44), "jpeg"),
    ("btnPausePlay.jpg", (176, 44), "jpeg"),
    ("btnRecord.jpg", (176, 44), "jpeg"),
    ("btnPauseRec.jpg", (176, 44), "jpeg"),
    ("btnNext.jpg", (140, 35), "jpeg"),
    ("btnPrevious.jpg", (140, 35), "jpeg"),
    ("btnDelete.jpg", (140, 35), "jpeg"),
    ("btnStop.jpg", (140, 35), "jpeg"),
    ("btnOptions.jpg", (21, 16), "jpeg"),
    ("btnHelp.jpg", (21, 16), "jpeg"),
    ("btnExport.jpg", (21, 16), "jpeg"),
    ("btnEmail.jpg", (21, 16), "jpeg"),
    ("btnClose.jpg", (140, 35), "jpeg"),
    ("SkinnedButton.png", (74, 27), "rgba"),
    ("Preview.png", (130, 145), "rgba"),
]

# Button member -> (label, glyph, glyph colour key in the palette)
BUTTONS = {
    "btnPlay.jpg": ("Play", "play", "accent"),
    "btnPausePlay.jpg": ("Pause", "pause", "accent"),
    "btnRecord.jpg": ("Record", "record", "record"),
    "btnPauseRec.jpg": ("Pause", "pause", "record"),
    "btnNext.jpg": ("Next", "next", "ink"),
    "btnPrevious.jpg": ("Previous", "previous", "ink"),
    "btnDelete.jpg": ("Delete", "delete", "ink"),
    "btnStop.jpg": ("Stop", "stop", "ink"),
    "btnClose.jpg": ("Close", "close", "ink"),
}
SMALL_BUTTONS = {
    "btnOptions.jpg": "options",
    "btnHelp.jpg": "help",
    "btnExport.jpg": "export",
    "btnEmail.jpg": "email",
}
LEFT_MARGIN = 18          # matches buttonskin.leftmargin
LONG_PARTS = [("imgLongTop.jpg", 0, 166), ("imgLongUpper.jpg", 166, 190),
              ("imgLongMedium.png", 356, 1), ("imgLongLower.jpg", 357, 184)]
LONG_HEIGHT = 541

JPEG_OPTIONS = ["-strip", "-type", "TrueColor", "-interlace", "None",
                "-quality", "90"]
PNG_OPTIONS = ["-strip", "-depth", "8"]


# --- drawing ----------------------------------------------------------------

def glyph(kind, x, y, s, colour):
    """MVG for a button glyph in the square (x, y, s)."""
    def p(u, v):
        return "%.2f,%.2f" % (x + u * s, y + v * s)
    head = "fill '%s' stroke none\n" % colour
    if kind == "play":
        return head + "polygon %s %s %s" % (p(0.12, 0), p(0.12, 1), p(0.98, 0.5))
    if kind == "pause":
        return head + "rectangle %s %s\nrectangle %s %s" % (
            p(0.12, 0), p(0.4, 1), p(0.6, 0), p(0.88, 1))
    if kind == "record":
        return head + "circle %s %s" % (p(0.5, 0.5), p(0.5, 0.02))
    if kind == "stop":
        return head + "rectangle %s %s" % (p(0.1, 0.1), p(0.9, 0.9))
    if kind == "next":
        return head + "polygon %s %s %s\nrectangle %s %s" % (
            p(0.02, 0.05), p(0.02, 0.95), p(0.68, 0.5), p(0.74, 0.05), p(0.94, 0.95))
    if kind == "previous":
        return head + "polygon %s %s %s\nrectangle %s %s" % (
            p(0.98, 0.05), p(0.98, 0.95), p(0.32, 0.5), p(0.06, 0.05), p(0.26, 0.95))
    if kind == "delete":
        return head + ("rectangle %s %s\nrectangle %s %s\npolygon %s %s %s %s" % (
            p(0.36, 0.0), p(0.64, 0.12), p(0.06, 0.1), p(0.94, 0.22),
            p(0.14, 0.28), p(0.86, 0.28), p(0.78, 1.0), p(0.22, 1.0)))
    if kind == "close":
        return ("fill none stroke '%s' stroke-width %.2f stroke-linecap round\n"
                "line %s %s\nline %s %s" % (colour, s * 0.2, p(0.12, 0.12), p(0.88, 0.88),
                                           p(0.88, 0.12), p(0.12, 0.88)))
    if kind == "options":
        return ("fill none stroke '%s' stroke-width 1\n"
                "line %s %s\nline %s %s\nline %s %s\n"
                "fill '%s'\ncircle %s %s\ncircle %s %s\ncircle %s %s" % (
                    colour, p(0, 0.15), p(1, 0.15), p(0, 0.5), p(1, 0.5),
                    p(0, 0.85), p(1, 0.85), colour,
                    p(0.3, 0.15), p(0.3, 0.33), p(0.7, 0.5), p(0.7, 0.68),
                    p(0.45, 0.85), p(0.45, 1.03)))
    if kind == "export":
        return ("fill none stroke '%s' stroke-width 1.3\n"
                "polyline %s %s %s %s\nline %s %s\n"
                "fill '%s' stroke none\npolygon %s %s %s" % (
                    colour, p(0.55, 0.05), p(0.05, 0.05), p(0.05, 0.95), p(0.55, 0.95),
                    p(0.3, 0.5), p(0.75, 0.5), colour,
                    p(0.7, 0.2), p(1.02, 0.5), p(0.7, 0.8)))
    if kind == "email":
        return ("fill none stroke '%s' stroke-width 1.1\n"
                "rectangle %s %s\npolyline %s %s %s" % (
                    colour, p(0.0, 0.12), p(1.0, 0.88),
                    p(0.0, 0.14), p(0.5, 0.56), p(1.0, 0.14)))
    if kind == "help":
        return ("fill '%s' stroke none font '%s' font-size %.1f text-anchor middle\n"
                "text %s '?'" % (colour, FONT_BOLD, s * 1.3, p(0.5, 1.05)))
    raise ValueError(kind)


def headphones_polygons(x, y, s):
    """Headphones in a box s wide and 0.8 s high at (x, y): a head band and
    two ear cups, as polygons."""
    band = round_capped_band(x + 0.5 * s, y + 0.52 * s, 0.39 * s, 0.055 * s, 192, 348)
    def cup(x0):
        x1, y0, y1 = x0 + 0.2 * s, y + 0.42 * s, y + 0.78 * s
        return [(x0, y0 + 0.04 * s), (x0 + 0.04 * s, y0), (x1 - 0.04 * s, y0),
                (x1, y0 + 0.04 * s), (x1, y1 - 0.04 * s), (x1 - 0.04 * s, y1),
                (x0 + 0.04 * s, y1), (x0, y1 - 0.04 * s)]
    return [band, cup(x + 0.06 * s), cup(x + 0.74 * s)]


def bevel(w, h, light, dark):
    """MVG for a one-pixel raised frame."""
    return ("fill none stroke-width 1\nstroke '%s'\nline 0.5,0.5 %.1f,0.5\n"
            "line 0.5,0.5 0.5,%.1f\nstroke '%s'\nline 0.5,%.1f %.1f,%.1f\n"
            "line %.1f,0.5 %.1f,%.1f" % (light, w - 1.5, h - 1.5, dark, h - 0.5,
                                         w - 0.5, h - 0.5, w - 0.5, w - 0.5, h - 0.5))


def label(text, x, y, size, colour, font=FONT_BOLD, anchor="start"):
    return ("fill '%s' stroke none font '%s' font-size %.1f text-anchor %s\n"
            "text %.1f,%.1f '%s'" % (colour, font, size, anchor, x, y, text))


def button_face(p, w, h, pressed=False):
    """Base image arguments (gradient) for a button-like face."""
    top, bottom = mix(p["mid"], p["light"], 0.28), mix(p["mid"], p["dark"], 0.45)
    if pressed:
        top, bottom = mix(p["mid"], p["dark"], 0.55), mix(p["mid"], p["dark"], 0.2)
    return ["-size", "%dx%d" % (w, h), "gradient:%s-%s" % (top, bottom)]


def draw_button(skin, name, size, out):
    w, h = size
    p = skin.palette
    text, kind, colour_key = BUTTONS[name]
    g = round(h * 0.4)
    mvg = "\n".join([
        bevel(w, h, mix(p["light"], "#ffffff", 0.3), mix(p["dark"], "#000000", 0.4)),
        glyph(kind, LEFT_MARGIN, (h - g) / 2, g, p[colour_key]),
        label(text, LEFT_MARGIN + g + 10, h / 2 + h * 0.13, h * 0.36, p["ink"]),
    ])
    run([CONVERT] + button_face(p, w, h) + ["-draw", mvg] + JPEG_OPTIONS + ["jpg:" + out])


def draw_small_button(skin, name, size, out):
    w, h = size
    p = skin.palette
    mvg = "\n".join([
        bevel(w, h, mix(p["light"], "#ffffff", 0.3), mix(p["dark"], "#000000", 0.4)),
        glyph(SMALL_BUTTONS[name], 5.5, 3, 10, p["ink"]),
    ])
    run([CONVERT] + button_face(p, w, h) + ["-draw", mvg] + JPEG_OPTIONS + ["jpg:" + out])


def draw_tray_button(skin, size, pressed, out):
    w, h = size
    p = dict(skin.palette)
    if skin.tray_background:
        p["mid"] = "#" + skin.tray_background
        p["dark"] = mix(p["mid"], "#000000", 0.5)
    ink = "#" + skin.tray_foreground if skin.tray_foreground else p["ink"]
    shift = 1 if pressed else 0
    phones = headphones_polygons(LEFT_MARGIN + shift, 12 + shift, 30)
    frame = (bevel(w, h, mix(p["dark"], "#000000", 0.3), mix(p["light"], "#ffffff", 0.3))
             if pressed else
             bevel(w, h, mix(p["light"], "#ffffff", 0.3), mix(p["dark"], "#000000", 0.4)))
    mvg = "\n".join([
        frame,
        "fill '%s' stroke none" % p["accent"],
        "\n".join(mvg_polygon(poly) for poly in phones),
        label("Quorvel", 60 + shift, 25 + shift, 16, ink),
        label(skin.title.rstrip("!"), 60 + shift, 39 + shift, 10, ink, FONT_REGULAR),
    ])
    run([CONVERT] + button_face(p, w, h, pressed) + ["-draw", mvg] + JPEG_OPTIONS
        + ["jpg:" + out])


def display_mvg(skin, x0, y0, x1, y1):
    """The message display: a dark inset panel with faint scan lines and a
    sample level meter in the display colours."""
    p = skin.palette
    bg, fg = "#" + skin.display[0].lower(), "#" + skin.display[1].lower()
    lines = ["fill '%s' stroke '%s' stroke-width 1" % (bg, mix(bg, p["light"], 0.45)),
             "roundrectangle %d.5,%d.5 %d.5,%d.5 6,6" % (x0, y0, x1, y1),
             "stroke '%s'" % mix(bg, fg, 0.07)]
    for y in range(y0 + 4, y1 - 2, 3):
        lines.append("line %d,%d.5 %d,%d.5" % (x0 + 3, y, x1 - 3, y))
    lines.append(label("00:00", x0 + 14, y0 + 36, 22, fg, FONT_BOLD))
    lines.append(label("No new messages", x0 + 14, y0 + 56, 12, mix(fg, bg, 0.35),
                       FONT_REGULAR))
    # level meter: a row of bars rising to the right
    for i in range(16):
        bx = x1 - 14 - (16 - i) * 9
        bh = 6 + i * 2
        colour = fg if i < 11 else p["accent"]
        lines.append("fill '%s' stroke none" % mix(bg, colour, 0.25 + 0.045 * i))
        lines.append("rectangle %d,%d %d,%d" % (bx, y1 - 12 - bh, bx + 6, y1 - 12))
    return "\n".join(lines)


def body_header(skin, w):
    p = skin.palette
    return "\n".join([
        "fill '%s' stroke none" % mix(p["dark"], p["light"], 0.18),
        "rectangle 1,1 %d,29" % (w - 2),
        "fill '%s' stroke none" % p["accent"],
        "\n".join(mvg_polygon(poly) for poly in headphones_polygons(14, 6, 20)),
        label("Quorvel", 40, 21, 14, p["ink"]),
        label(skin.title.rstrip("!"), w - 14, 20, 11, mix(p["ink"], p["dark"], 0.3),
              FONT_REGULAR, "end"),
    ])


def draw_short(skin, size, out_png):
    """The short body as a lossless PNG (also the source of the preview)."""
    w, h = size
    p = skin.palette
    mvg = "\n".join([
        body_header(skin, w),
        display_mvg(skin, 14, 36, w - 15, 150),
        "fill '%s' stroke '%s' stroke-width 1" % (mix(p["dark"], p["mid"], 0.35),
                                                   mix(p["dark"], "#000000", 0.35)),
        "roundrectangle 10.5,160.5 %d.5,%d.5 8,8" % (w - 11, h - 12),
        bevel(w, h, mix(p["light"], "#ffffff", 0.2), mix(p["dark"], "#000000", 0.5)),
    ])
    run([CONVERT, "-size", "%dx%d" % (w, h),
         "gradient:%s-%s" % (mix(p["dark"], p["mid"], 0.25), mix(p["dark"], "#000000", 0.25)),
         "-draw", mvg] + PNG_OPTIONS + ["PNG24:" + out_png])


def draw_long(skin, out_png):
    """The long body in one piece; it is cut into top, upper, a one-pixel
    middle strip (stretched by the player) and lower. Below the header the
    picture does not change from row to row around the strip, so the
    stretched strip joins its neighbours without a seam."""
    w, h = 362, LONG_HEIGHT
    p = skin.palette
    side_light = mix(p["light"], "#ffffff", 0.2)
    side_dark = mix(p["dark"], "#000000", 0.5)
    list_bg = mix(p["dark"], "#" + skin.display[0], 0.5)
    mvg = "\n".join([
        body_header(skin, w),
        display_mvg(skin, 14, 36, w - 15, 150),
        "fill '%s' stroke '%s' stroke-width 1" % (list_bg, mix(list_bg, p["light"], 0.4)),
        "roundrectangle 14.5,170.5 %d.5,470.5 6,6" % (w - 15),
        "fill '%s' stroke '%s' stroke-width 1" % (mix(list_bg, p["light"], 0.12),
                                                   mix(list_bg, p["light"], 0.4)),
        "rectangle 14.5,170.5 %d.5,190.5" % (w - 15),
        label("Messages", 26, 185, 11, p["ink"]),
        "fill '%s' stroke none" % mix(p["dark"], p["mid"], 0.35),
        "roundrectangle 10,482 %d,%d 8,8" % (w - 11, h - 10),
        "fill none stroke '%s' stroke-width 1" % side_light,
        "line 0.5,0.5 %d.5,0.5" % (w - 2), "line 0.5,0.5 0.5,%d.5" % (h - 1),
        "stroke '%s'" % side_dark,
        "line %d.5,0.5 %d.5,%d.5" % (w - 1, w - 1, h - 1),
        "line 0.5,%d.5 %d.5,%d.5" % (h - 1, w - 1, h - 1),
    ])
    run([CONVERT, "-size", "%dx%d" % (w, h), "xc:" + mix(p["dark"], p["mid"], 0.12),
         "-draw", mvg] + PNG_OPTIONS + ["PNG24:" + out_png])


def crop(src, top, height, kind, out):
    fmt = ["jpg:" + out] if kind == "jpeg" else ["PNG24:" + out]
    opts = JPEG_OPTIONS if kind == "jpeg" else PNG_OPTIONS
    run([CONVERT, src, "-crop", "362x%d+0+%d" % (height, top), "+repage"]
        + opts + fmt)


def rgba_to_png(rgba, size, out):
    run([CONVERT, "-size", "%dx%d" % size, "-depth", "8", "rgba:-"]
        + PNG_OPTIONS + ["PNG32:" + out], stdin=rgba)


def draw_headphones(skin, size, out):
    w, h = size
    ss = SUPERSAMPLE
    p = skin.palette
    polys = headphones_polygons(0.6, 0.4, 19.8)
    mvg = "fill '%s' stroke '%s' stroke-width %.2f\n" % (
        p["accent"], mix(p["accent"], "#000000", 0.55), 0.9 * ss)
    mvg += "\n".join(mvg_polygon(poly, ss) for poly in polys)
    rgba_to_png(render_rgba(w, h, mvg), size, out)


def draw_skinned_button(skin, size, out):
    w, h = size
    p = skin.palette
    top, bottom = mix(p["mid"], p["light"], 0.35), mix(p["mid"], p["dark"], 0.4)
    run([CONVERT, "-size", "%dx%d" % size, "gradient:%s-%s" % (top, bottom),
         "(", "-size", "%dx%d" % size, "xc:black", "-fill", "white",
         "-draw", "roundrectangle 0,0 %d,%d 8,8" % (w - 1, h - 1), ")",
         "-alpha", "off", "-compose", "CopyOpacity", "-composite",
         "-compose", "Over", "-fill", "none", "-stroke", mix(p["dark"], "#000000", 0.3),
         "-draw", "roundrectangle 0.5,0.5 %.1f,%.1f 8,8" % (w - 1.5, h - 1.5)]
        + PNG_OPTIONS + ["PNG32:" + out])


def draw_preview(skin, size, short_png, out):
    """The skin in miniature: the short body scaled down in a rounded frame
    with the skin's title underneath."""
    w, h = size
    p = skin.palette
    run([CONVERT, "-size", "%dx%d" % size, "xc:none",
         "-fill", mix(p["dark"], "#000000", 0.2), "-stroke", p["light"],
         "-draw", "roundrectangle 0.5,0.5 %.1f,%.1f 9,9" % (w - 1.5, h - 1.5),
         "(", short_png, "-resize", "118x115!", ")",
         "-geometry", "+6+6", "-composite",
         "-draw", label(skin.title.rstrip("!"), w / 2, h - 9, 11, p["ink"], FONT_BOLD, "middle")]
        + PNG_OPTIONS + ["PNG32:" + out])


# --- skin.properties ----------------------------------------------------------

def escape_value(text):
    for ch in text:
        if not (32 <= ord(ch) < 127) or ch in "#=:\\":
            raise ValueError("character %r would need more escaping" % ch)
    return text.replace("!", "\\!")


def properties_text(skin):
    when, zone = skin.written
    stamp = when.strftime("%a %b %d %H:%M:%S ") + zone + when.strftime(" %Y")
    pairs = [("name", "")]
    if skin.tray_foreground:
        pairs.append(("color.tray.foreground", skin.tray_foreground))
    pairs += [("is_short_image", "true"),
              ("color.display.background", skin.display[0]),
              ("public", "true"),
              ("author", escape_value(skin.author)),
              ("keywords", escape_value(",".join(skin.keywords)))]
    if skin.tray_background:
        pairs.append(("color.tray.background", skin.tray_background))
    if skin.comment:
        pairs.append(("comment", escape_value(skin.comment)))
    pairs += [("skinid", skin.skin_id),
              ("version", "2.0"),
              ("title", escape_value(skin.title)),
              ("buttonskin.leftmargin", str(LEFT_MARGIN)),
              ("color.display.foreground", skin.display[1])]
    lines = ["#", "#" + stamp] + ["%s=%s" % kv for kv in pairs]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


# --- zip ----------------------------------------------------------------------

def dos_date_time(when):
    date = ((when.year - 1980) << 9) | (when.month << 5) | when.day
    time = (when.hour << 11) | (when.minute << 5) | (when.second // 2)
    return date, time


def zip_bytes(members, when):
    """members: list of (name, data). Every member deflated, with flag bit 3
    (sizes and CRC in a signed data descriptor after the data), version 2.0
    made on MS-DOS, no extra fields, no attributes, no comment."""
    date, time = dos_date_time(when)
    out = bytearray()
    central = bytearray()
    for name, data in members:
        raw_name = name.encode("ascii")
        packer = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
        packed = packer.compress(data) + packer.flush()
        crc = zlib.crc32(data)
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0x0008, 8, time, date,
                           0, 0, 0, len(raw_name), 0) + raw_name
        out += packed
        out += struct.pack("<IIII", 0x08074B50, crc, len(packed), len(data))
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0x0008, 8,
                               time, date, crc, len(packed), len(data),
                               len(raw_name), 0, 0, 0, 0, 0, offset) + raw_name
    cd_offset = len(out)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members),
                       len(central), cd_offset, 0)
    return bytes(out)


def build_skin(skin, work):
    """Draw every picture of the skin into `work` and return the archive."""
    os.makedirs(work, exist_ok=True)
    short_png = os.path.join(work, "short.png")
    long_png = os.path.join(work, "long.png")
    draw_short(skin, (362, 354), short_png)
    draw_long(skin, long_png)
    parts = {name: (top, height) for name, top, height in LONG_PARTS}
    members = []
    for name, size, kind in MEMBERS:
        path = os.path.join(work, name)
        if name == "skin.properties":
            members.append((name, properties_text(skin)))
            continue
        if name in BUTTONS:
            draw_button(skin, name, size, path)
        elif name in SMALL_BUTTONS:
            draw_small_button(skin, name, size, path)
        elif name.startswith("TrayButton"):
            draw_tray_button(skin, size, name == "TrayButtonDown.jpg", path)
        elif name == "imgShort.jpg":
            run([CONVERT, short_png] + JPEG_OPTIONS + ["jpg:" + path])
        elif name in parts:
            crop(long_png, parts[name][0], parts[name][1], kind, path)
        elif name == "imgHeadPhones.png":
            draw_headphones(skin, size, path)
        elif name == "SkinnedButton.png":
            draw_skinned_button(skin, size, path)
        elif name == "Preview.png":
            draw_preview(skin, size, short_png, path)
        else:
            raise ValueError(name)
        with open(path, "rb") as f:
            members.append((name, f.read()))
    return zip_bytes(members, skin.written[0])
