"""The installer's window as a person sees and handles it: its shape and
colours, its parts in both views, which places drag the window and which do
not, the layout at 144 pixels per inch, and the close cross without the
symbol font."""

import pathlib
import time

import pytest
from PIL import Image, ImageChops
from Xlib import error as xerror

import driver
from dragging import DISC, assert_drags, drag, plus
from screen import dark_pixels
from views import wait_grabbed
from waits import wait_until

YELLOW, GREY = (233, 211, 23), (105, 106, 103)
SIDE = 360
# The step of every drag here, and of the drag from the disc that follows
# each place that must not drag the window, back the other way.
STEP = (40, 25)
BACK = (-40, -25)
# Window points at 96 pixels per inch.
GLYPH_CROSS = (181, 47)
CORNER = (2, 2)
# (what, window point, button, keys held, whether the window is dragged)
IN_PROGRESS_DRAGS = [
    ("on the disc", (60, 180), 1, (), True),
    ("on the product title over the ring", (40, 80), 1, (), True),
    ("on the pack title", (180, 110), 1, (), True),
    ("on the ring's diagonal inside the disc's square", (60, 60), 1, (), True),
    ("with shift held", (60, 200), 1, ("Shift_L",), True),
    ("with control held", (60, 200), 1, ("Control_L",), True),
    ("on the close glyph", (178, 45), 1, (), False),
    ("on the status text", (180, 142), 1, (), False),
    ("on the counter", (305, 180), 1, (), False),
    ("on the progress bar", (150, 182), 1, (), False),
    ("on the logo", (185, 260), 1, (), False),
    ("on the ring outside the square and the title rows", (8, 180), 1, (), False),
    ("with the right button", (60, 180), 3, (), False),
    ("with the middle button", (60, 180), 2, (), False),
]
FINISHED_DRAGS = [
    ("on the former progress bar beside the notice", (72, 182), 1, (), True),
    ("on the former counter", (310, 180), 1, (), True),
    ("on the completion message", (180, 161), 1, (), False),
    ("on the notice", (170, 180), 1, (), False),
    ("from the close glyph onto the disc", (178, 45), 1, (), False),
]



# The README's pictures of the window, made by the run command.
DOCS = pathlib.Path(__file__).resolve().parents[2] / "docs"
# What the README's picture of a view is compared in: the disc (within a
# circle a little inside the window's), less the parts that move while the
# run goes (window boxes: left, top, right, bottom).
IN_DISC = 176
MOVING = {"in-progress": [(63, 172, 296, 193), (296, 172, 346, 189)], "finished": []}
# The picture of each view, as the run command names it.
PICTURE = {"in-progress": "window-installing.png", "finished": "window-finished.png"}
# The exit code once the close glyph ends the program: 1 after the run
# stopped on its error, 0 after a whole run.
EXIT_CODE = {"in-progress": 1, "finished": 0, "scaled": 0, "no-symbol-font": 0}


def differing_from_docs(shot, origin, mode, artifacts):
    """The window's pixels in the screenshot that differ from the README's
    picture of the view, outside the parts that move; a picture of the
    differences is left in artifacts."""
    picture = Image.open(DOCS / PICTURE[mode]).convert("RGB")
    window = shot.crop((origin[0], origin[1], origin[0] + SIDE, origin[1] + SIDE)).convert("RGB")
    assert picture.size == window.size, "docs/%s is the window's size" % PICTURE[mode]
    centre = SIDE / 2
    differing = []
    for (x, y) in ((x, y) for y in range(SIDE) for x in range(SIDE)):
        if (x + 0.5 - centre) ** 2 + (y + 0.5 - centre) ** 2 > IN_DISC ** 2:
            continue
        if any(left <= x < right and top <= y < bottom for left, top, right, bottom in MOVING[mode]):
            continue
        if window.getpixel((x, y)) != picture.getpixel((x, y)):
            differing.append((x, y))
    if differing:
        ImageChops.difference(window, picture).save(artifacts / ("differs-from-docs-%s.png" % mode))
    return differing


def near(colour, wanted, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


class Look:
    """One screenshot, read at window points given at 96 pixels per inch."""

    def __init__(self, image, origin, scale):
        self.image = image
        self.origin = origin
        self.scale = scale

    def at(self, x, y):
        return (self.origin[0] + round(x * self.scale), self.origin[1] + round(y * self.scale))

    def pixel(self, x, y):
        return self.image.getpixel(self.at(x, y))

    def rect(self, box):
        """A window box (left, top, right, bottom) as a screen rectangle
        (left, top, width, height)."""
        left, top = self.at(box[0], box[1])
        right, bottom = self.at(box[2], box[3])
        return (left, top, right - left, bottom - top)

    def ink_near(self, point, across, down):
        """Ink (screen.dark_pixels) within across and down screen pixels of
        a point."""
        x, y = self.at(*point)
        return dark_pixels(self.image, (x - across, y - down, 2 * across + 1, 2 * down + 1))

    def ink(self, box):
        """Ink (screen.dark_pixels) in a window box."""
        return dark_pixels(self.image, self.rect(box))

    def all_yellow(self, box):
        left, top, width, height = self.rect(box)
        crop = self.image.crop((left, top, left + width, top + height))
        return all(near(colour, YELLOW) for colour in crop.getdata())


def assert_picture(look, beneath, mode):
    """Every check of the view in one look; those that fail are named
    together, each with what was seen."""
    failed = []

    def check(what, ok, seen=""):
        if not ok:
            failed.append("%s: %s" % (what, seen))

    # The shape: the disc's yellow, its outline, the grey ring, the desktop
    # beneath the corners outside the circle.
    check("disc is yellow", near(look.pixel(50, 180), YELLOW), look.pixel(50, 180))
    check("disc has a black outline", look.ink_near((20, 180), 1, 0) >= 1, "no dark pixel")
    check("grey ring around the disc", near(look.pixel(8, 180), GREY), look.pixel(8, 180))
    for corner in ((2, 2), (357, 2), (2, 357), (357, 357)):
        at = look.at(*corner)
        check("corner %s shows what lies beneath" % (corner,), look.image.getpixel(at) == beneath.getpixel(at),
                  "%s vs %s" % (look.image.getpixel(at), beneath.getpixel(at)))

    def ink_at_least(what, box, least):
        check(what, look.ink(box) >= least, "%d dark pixels, want %d or more" % (look.ink(box), least))

    def yellow(what, box):
        check(what, look.all_yellow(box), "not all yellow")

    ink_at_least("close cross drawn", (173, 39, 189, 55), 6)
    ink_at_least("product title row", (0, 70, 360, 93), 30)
    ink_at_least("pack title row", (0, 99, 360, 122), 30)
    check("logo inside the disc", not look.all_yellow((115, 204, 257, 315)), "all yellow")

    if mode == "in-progress":
        ink_at_least("status text", (101, 136, 254, 149), 20)
        check("progress bar shown", not near(look.pixel(150, 182), YELLOW), look.pixel(150, 182))
        ink_at_least("counter shown", (300, 174, 321, 187), 3)
        yellow("no completion message", (65, 155, 101, 168))
    elif mode == "finished":
        ink_at_least("status text moved to 'Finished!'", (101, 136, 254, 149), 10)
        # "Finished!" is centred: as much ink left of the middle as right of it.
        left_ink, right_ink = look.ink((101, 136, 177, 149)), look.ink((178, 136, 254, 149))
        check("'Finished!' centred", left_ink > 0 and right_ink > 0 and 0.6 < left_ink / right_ink < 1.6,
                  "%d left, %d right" % (left_ink, right_ink))
        ink_at_least("completion message", (65, 155, 294, 168), 40)
        ink_at_least("per-user notice", (84, 174, 257, 187), 40)
        # Wine's Tahoma measures the notice wider than its designed 173
        # pixels: the label grows around its centre, and the line's start,
        # cut off there before, shows left of the designed box.
        ink_at_least("per-user notice's start, left of its designed box", (72, 174, 84, 187), 1)
        yellow("progress bar gone: its row", (65, 188, 294, 191))
        yellow("progress bar gone: left of the notice", (66, 175, 71, 187))
        yellow("counter gone", (300, 174, 321, 187))
    elif mode == "no-symbol-font":
        # Two strokes crossing in the middle of the glyph's 16-pixel cell.
        for point in ((181, 47), (178, 44), (184, 50), (184, 44), (178, 50)):
            check("cross stroke at %s" % (point,), look.ink_near(point, 1, 1) >= 1, "no dark pixel")
    else:
        check("disc scaled with the window", near(look.pixel(30, 180), YELLOW), look.pixel(30, 180))
        ink_at_least("title scaled", (0, 70, 360, 93), 60)
        ink_at_least("completion message scaled", (65, 155, 294, 168), 60)
    assert failed == [], "the checks of the %s view that fail" % mode


def form_shown(screen, timeout=60):
    """The installer's window, once X shows it."""
    found = wait_until("the installer's window shows", lambda: screen.mapped("Form1"), timeout)
    return screen.window(found[0].id)


def box_shown(screen):
    """X shows the installer's message box. (Wine's window for the
    application has the same name, but no size.)"""
    for window in screen.mapped(driver.CAPTION):
        try:
            if window.get_geometry().width > 100:
                return True
        except xerror.XError:
            pass  # closed since
    return False


def close_error_box(screen, probe, artifacts):
    """Clicks the error box's OK button where the system put it. Without a
    window manager a click may only activate the box: it clicks again, up to
    five times, when X still shows the box 5 s after a click."""
    x, y = map(int, probe("box-button", driver.CAPTION, 30).split())
    screen.screenshot(artifacts / "error-box.png")
    clicks = []

    def closed():
        if not box_shown(screen):
            return True
        if len(clicks) < 5 and (not clicks or time.monotonic() - clicks[-1] >= 5):
            screen.click(x, y)
            clicks.append(time.monotonic())
        return False
    wait_until("the error box closes with its OK button", closed, 26)


def drag_cases(screen, form, place, cases):
    """Each drag from where the one before left the window. A place that
    must not drag the window is followed by a drag from the disc, which must
    move it from where it was: a move that comes late shows there, not only
    one that comes at once."""
    for what, point, button, keys, dragged in cases:
        what = "drag " + what
        if dragged:
            place = assert_drags(screen, form, point, STEP, place, what, keys=keys)
            continue
        drag(screen, plus(place, point), STEP, button=button, keys=keys)
        assert form.place() == place, "%s: the window stays" % what
        place = assert_drags(screen, form, DISC, BACK, place, "the drag from the disc after the " + what)
    return place


@pytest.mark.parametrize("mode", [
    "in-progress", "finished",
    pytest.param("scaled", marks=pytest.mark.dpi(144)),
    "no-symbol-font",
])
def test_look(e2e, mode):
    """in-progress: the run fails at its first line (the skins folder cannot
    be made), the error box is closed, and the frozen in-progress view is
    looked at and dragged. finished: the run completes; the finished view is
    looked at and dragged. scaled: at 144 pixels per inch the window is
    540 x 540, round, its parts where the scaled layout puts them.
    no-symbol-font: without "Marlett" the close glyph is still a cross
    (drawn by the program), never a plain letter r."""
    scale = 1.5 if mode == "scaled" else 1.0
    beneath = e2e.screen.screenshot(e2e.artifacts / "before.png")
    if mode == "no-symbol-font":
        (e2e.wine.drive_c / "windows" / "Fonts" / "marlett.ttf").unlink()
    if mode == "in-progress":
        # A file where the skins folder belongs: the first copy cannot be made.
        e2e.folders.quorvel.mkdir(parents=True)
        e2e.folders.skins.write_text("")
        e2e.wine.give(e2e.folders.quorvel)
    e2e.installer.start()
    form = form_shown(e2e.screen)
    side = round(SIDE * scale)
    assert form.size() == (side, side), "the window's size"
    origin = form.place()
    assert origin == ((beneath.width - side) // 2, (beneath.height - side) // 2), "centred on the screen"

    if mode == "in-progress":
        close_error_box(e2e.screen, e2e.probe, e2e.artifacts)
    else:
        wait_until("all files installed", lambda: e2e.folders.installed_count() == len(e2e.pack.lines), 60)
        e2e.probe("wait-hidden", "TForm1", "msctls_progress32", 30)

    # A window uncovered or changed a moment ago may not have repainted yet.
    # Each look grabs the window's square alone; the last is kept.
    box = (origin[0], origin[1], origin[0] + side, origin[1] + side)
    beneath_window = beneath.crop(box)
    wait_grabbed(e2e.screen, box, lambda image: assert_picture(Look(image, (0, 0), scale), beneath_window, mode),
                 "the window shows the %s view" % mode, 10, keep=e2e.artifacts / (mode + ".png"))
    if mode in MOVING:
        # The README shows what the build draws: a change to the window
        # needs its pictures made again (README: "The window").
        differing = differing_from_docs(e2e.screen.screenshot(e2e.artifacts / (mode + "-for-docs.png")), origin, mode,
                                        e2e.artifacts)
        assert differing == [], "%d pixels differ from docs/%s, the first at %s" % (
            len(differing), PICTURE[mode], differing[:5])

    place = origin
    if mode in ("in-progress", "finished"):
        # Each drag's key (see dragging.drag) goes to the foreground window.
        driver.wait_foreground(e2e.probe, "TForm1", "the window is the foreground", 10)
    if mode == "in-progress":
        place = drag_cases(e2e.screen, form, place, IN_PROGRESS_DRAGS)
        # No button: moving over the disc moves nothing.
        x, y = plus(place, DISC)
        e2e.screen.move(x, y)
        e2e.screen.move(x + 40, y + 20)
        assert form.place() == place, "moving without a button"
        place = assert_drags(e2e.screen, form, DISC, BACK, place,
                             "the drag from the disc after moving without a button")
    elif mode == "finished":
        place = drag_cases(e2e.screen, form, place, FINISHED_DRAGS)
        # A click outside the circle goes to what lies beneath.
        e2e.screen.move(*plus(place, CORNER))
        assert e2e.screen.under_pointer() != form.id, "outside the circle is not the window"

    assert form.place() == place, "the window is where the last drag left it"
    e2e.screen.click(*plus(place, (round(GLYPH_CROSS[0] * scale), round(GLYPH_CROSS[1] * scale))))
    assert e2e.installer.wait_gone("the close glyph ends the program", 30) == EXIT_CODE[mode], \
        "the exit code tells how the run ended"
