#!/usr/bin/python3
"""The installer's window as a person sees and handles it, under Xvfb and Wine.

Run inside tests/harness/with-wine.sh:  look_and_drag.py EXE ARTIFACTS MODE
MODE is one of
  in-progress  the run fails at its first line (the skins folder cannot be
               made), the error box is closed, and the frozen in-progress
               view is looked at and dragged;
  finished     the run completes; the finished view is looked at and dragged;
  scaled       the screen has 144 pixels per inch: the window is 540 x 540,
               round, and its parts sit where the scaled layout puts them;
  no-symbol-font  the prefix has no "Marlett": the close glyph is still a
               cross (drawn by the program), never a plain letter r.
Positions below are window pixels at 96 pixels per inch; the scaled mode
multiplies them by 1.5. Prints one line per failed check and ends with
"N passed, M failed".
"""
import os
import subprocess
import sys
import time

EXE, ARTIFACTS, MODE = sys.argv[1], sys.argv[2], sys.argv[3]
SCALE = 1.5 if MODE == "scaled" else 1.0
YELLOW, GREY = (233, 211, 23), (105, 106, 103)
CAPTION = "Quorvel Brimlet Pack"
os.makedirs(ARTIFACTS, exist_ok=True)
results = []


def check(what, ok, detail=""):
    results.append(ok)
    if not ok:
        print(f"FAILED: {what} {detail}", flush=True)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def xdotool(*args):
    return run("xdotool", *map(str, args))


class Screen:
    """One screenshot, read as raw RGB."""

    def __init__(self, name):
        path = os.path.join(ARTIFACTS, name + ".png")
        subprocess.run(["import", "-window", "root", path], check=True)
        info = run("identify", "-format", "%w %h", path).split()
        self.width, self.height = int(info[0]), int(info[1])
        self.rgb = subprocess.run(["/usr/bin/convert", path, "rgb:-"], check=True, capture_output=True).stdout

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])


def near(colour, wanted, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def dark(colour):
    return sum(colour) < 200


class Window:
    def __init__(self):
        self.id = None
        for _ in range(1200):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Form1$"], capture_output=True, text=True).stdout.split()
            if found:
                self.id = found[0]
                break
            time.sleep(0.05)
        if self.id is None:
            raise SystemExit("FAILED: the window never appeared\n0 passed, 1 failed")

    def geometry(self):
        values = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", self.id).split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def at(self, x, y):
        """Screen point of a window point given at 96 pixels per inch."""
        left, top, _, _ = self.geometry()
        return left + round(x * SCALE), top + round(y * SCALE)


def count_dark(screen, window, box):
    left, top = window.at(box[0], box[1])
    right, bottom = window.at(box[2], box[3])
    return sum(dark(screen.pixel(x, y)) for x in range(left, right) for y in range(top, bottom))


def all_yellow(screen, window, box):
    left, top = window.at(box[0], box[1])
    right, bottom = window.at(box[2], box[3])
    return all(near(screen.pixel(x, y), YELLOW) for x in range(left, right) for y in range(top, bottom))


def probe(*args):
    """Runs the Windows probe in the installer's prefix; its stdout, or None
    when it fails."""
    runner = os.environ.get("QV_WINE_RUN", "").split()
    done = subprocess.run(runner + [os.environ["QV_WINE"], os.environ["QV_PROBE"], *map(str, args)],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)
    return done.stdout.replace("\r", "") if done.returncode == 0 else None


def wait_until(condition, limit):
    """Polls condition until it holds (True) or limit seconds pass (False)."""
    end = time.time() + limit
    while not condition():
        if time.time() >= end:
            return False
        time.sleep(0.05)
    return True


def drag(window, start, button, modifiers, expect_move, step=(40, 25)):
    """Presses at a window point, moves, releases; True if the window moved.
    The pauses between the mouse's steps are a person's pace, not waits."""
    before = window.geometry()
    x, y = window.at(*start)
    xdotool("mousemove", x, y)
    time.sleep(0.1)
    for key in modifiers:
        xdotool("keydown", key)
    xdotool("mousedown", button)
    time.sleep(0.1)
    for i in range(1, 6):
        xdotool("mousemove", x + step[0] * i // 5, y + step[1] * i // 5)
        time.sleep(0.05)
    xdotool("mouseup", button)
    for key in modifiers:
        xdotool("keyup", key)
    if expect_move:
        # Moved, and then the same place twice in a row: the move has ended.
        # (Where exactly depends on which step of the mouse began it.)
        places = [before[:2]]

        def settled():
            time.sleep(0.2)
            places.append(window.geometry()[:2])
            return places[-1] != before[:2] and places[-1] == places[-2]
        wait_until(settled, 5)
    else:
        # Only a quiet moment can show that nothing moves.
        time.sleep(0.3)
    after = window.geometry()
    return after[:2] != before[:2], before, after


def drag_cases(window, cases):
    for what, point, button, modifiers, should_move in cases:
        moved, before, after = drag(window, point, button, modifiers, should_move)
        check(f"drag {what}", moved == should_move,
              f"(expected {'a move' if should_move else 'no move'}; {before[:2]} -> {after[:2]})")
        if moved:
            # The window stays where it was left.
            time.sleep(0.3)
            check(f"stays after drag {what}", window.geometry()[:2] == after[:2])


def start_installer():
    appdata = os.environ["QV_APPDATA"]
    if MODE == "no-symbol-font":
        os.remove(os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "Fonts", "marlett.ttf"))
    if MODE == "in-progress":
        # A file where the skins folder belongs: the first copy cannot be made.
        os.makedirs(os.path.join(appdata, "Quorvel"), exist_ok=True)
        open(os.path.join(appdata, "Quorvel", "skins"), "w").close()
    runner = os.environ.get("QV_WINE_RUN", "").split()
    log = open(os.path.join(ARTIFACTS, "installer.log"), "w")
    return subprocess.Popen(runner + [os.environ["QV_WINE"], EXE], stdin=subprocess.DEVNULL, stdout=log, stderr=log)


def wait_for_files(count, limit=60):
    folder = os.path.join(os.environ["QV_APPDATA"], "Quorvel")
    end = time.time() + limit
    while time.time() < end:
        files = sum(len(f) for _, _, f in os.walk(folder))
        if files >= count:
            return True
        time.sleep(0.1)
    return False


def box_on_screen():
    """Whether X still shows the box (Wine takes it off the screen a while
    after the box has closed). The application window has the same name but
    no size."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{CAPTION}$"],
                           capture_output=True, text=True).stdout.split()
    for wid in found:
        # A window destroyed since the search has no geometry any more.
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid],
                               capture_output=True, text=True).stdout.split()
        if int(dict(line.split("=") for line in shell).get("WIDTH", 0)) > 100:
            return True
    return False


def close_error_box():
    """Waits for the error box and clicks its OK button where the system put
    it. Without a window manager a click may only activate the box, so it
    clicks until the box is off the screen."""
    point = probe("box-button", CAPTION, 30)
    if point is None:
        check("error box shown", False)
        return
    Screen("error-box")
    x, y = map(int, point.split())
    for _ in range(5):
        xdotool("mousemove", x, y, "click", 1)
        if wait_until(lambda: not box_on_screen(), 5):
            return
    check("error box closes with its OK button", False)


def picture_checks(screen, window, beneath):
    """The checks of the window's picture in this mode: (what, ok, detail)."""
    found = []

    def add(what, ok, detail=""):
        found.append((what, ok, detail))

    # The shape: the disc's yellow, its outline, the grey ring, the desktop
    # beneath the corners outside the circle.
    cx, cy = window.at(50, 180)
    add("disc is yellow", near(screen.pixel(cx, cy), YELLOW), str(screen.pixel(cx, cy)))
    ex, ey = window.at(20, 180)
    outline = [screen.pixel(ex + dx, ey) for dx in (-1, 0, 1)]
    add("disc has a black outline", any(dark(p) for p in outline), str(outline))
    gx, gy = window.at(8, 180)
    add("grey ring around the disc", near(screen.pixel(gx, gy), GREY), str(screen.pixel(gx, gy)))
    for corner in ((2, 2), (357, 2), (2, 357), (357, 357)):
        x, y = window.at(*corner)
        add(f"corner {corner} shows what lies beneath", screen.pixel(x, y) == beneath.pixel(x, y),
            f"{screen.pixel(x, y)} vs {beneath.pixel(x, y)}")
    add("close cross drawn", count_dark(screen, window, (173, 39, 189, 55)) >= 6)
    add("product title row", count_dark(screen, window, (0, 70, 360, 93)) >= 30)
    add("pack title row", count_dark(screen, window, (0, 99, 360, 122)) >= 30)
    add("logo inside the disc", not all_yellow(screen, window, (115, 204, 257, 315)))

    if MODE == "in-progress":
        add("status text", count_dark(screen, window, (101, 136, 254, 149)) >= 20)
        bx, by = window.at(150, 182)
        add("progress bar shown", not near(screen.pixel(bx, by), YELLOW), str(screen.pixel(bx, by)))
        add("counter shown", count_dark(screen, window, (300, 174, 321, 187)) >= 3)
        add("no completion message", all_yellow(screen, window, (65, 155, 101, 168)))
    elif MODE == "finished":
        add("status text moved to 'Finished!'", count_dark(screen, window, (101, 136, 254, 149)) >= 10)
        # "Finished!" is centred: as much ink left of the middle as right of it.
        left_ink = count_dark(screen, window, (101, 136, 177, 149))
        right_ink = count_dark(screen, window, (178, 136, 254, 149))
        add("'Finished!' centred", left_ink > 0 and right_ink > 0 and 0.6 < left_ink / right_ink < 1.6, f"{left_ink}/{right_ink}")
        add("completion message", count_dark(screen, window, (65, 155, 294, 168)) >= 40)
        add("per-user notice", count_dark(screen, window, (84, 174, 257, 187)) >= 40)
        add("progress bar gone", all_yellow(screen, window, (65, 188, 294, 191)) and all_yellow(screen, window, (66, 175, 83, 187)))
        add("counter gone", all_yellow(screen, window, (300, 174, 321, 187)))
    elif MODE == "no-symbol-font":
        # Two strokes crossing in the middle of the glyph's 16-pixel cell.
        def ink_near(x, y):
            sx, sy = window.at(x, y)
            return any(dark(screen.pixel(sx + dx, sy + dy)) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
        for point in ((181, 47), (178, 44), (184, 50), (184, 44), (178, 50)):
            add(f"cross stroke at {point}", ink_near(*point))
    else:
        add("disc scaled with the window", near(screen.pixel(*window.at(30, 180)), YELLOW))
        add("title scaled", count_dark(screen, window, (0, 70, 360, 93)) >= 60)
        add("completion message scaled", count_dark(screen, window, (65, 155, 294, 168)) >= 60)
    return found


def expected_picture(window, beneath, limit=10):
    """A screenshot once it shows what this mode expects, with its checks: a
    window uncovered or changed a moment ago may not have repainted yet, and
    two equal screenshots in a row do not prove that it has. After limit
    seconds, the last screenshot and its checks."""
    end = time.time() + limit
    while True:
        screen = Screen(MODE)
        found = picture_checks(screen, window, beneath)
        if all(ok for _, ok, _ in found) or time.time() >= end:
            return screen, found
        time.sleep(0.1)


def main():
    beneath = Screen("before")
    installer = start_installer()
    window = Window()
    _, _, width, height = window.geometry()
    side = round(360 * SCALE)
    check("window size", (width, height) == (side, side), f"{width}x{height}")
    left, top, _, _ = window.geometry()
    check("centred on the screen", (left, top) == ((beneath.width - side) // 2, (beneath.height - side) // 2), f"{left},{top}")

    if MODE == "in-progress":
        close_error_box()
    else:
        check("all files installed", wait_for_files(12))
        check("finished view shown", probe("wait-hidden", "TForm1", "msctls_progress32", 30) is not None)
    _, found = expected_picture(window, beneath)
    for what, ok, detail in found:
        check(what, ok, detail)

    if MODE == "in-progress":
        drag_cases(window, [
            ("on the disc", (60, 180), 1, (), True),
            ("on the product title over the ring", (40, 80), 1, (), True),
            ("on the pack title", (180, 110), 1, (), True),
            ("on the ring's diagonal inside the disc's square", (60, 60), 1, (), True),
            ("with shift held", (60, 200), 1, ("shift",), True),
            ("with control held", (60, 200), 1, ("ctrl",), True),
            ("on the close glyph", (178, 45), 1, (), False),
            ("on the status text", (180, 142), 1, (), False),
            ("on the counter", (305, 180), 1, (), False),
            ("on the progress bar", (150, 182), 1, (), False),
            ("on the logo", (185, 260), 1, (), False),
            ("on the ring outside the square and the title rows", (8, 180), 1, (), False),
            ("with the right button", (60, 180), 3, (), False),
            ("with the middle button", (60, 180), 2, (), False),
        ])
        # No button: moving over the disc moves nothing.
        before = window.geometry()
        x, y = window.at(60, 180)
        xdotool("mousemove", x, y, "mousemove", x + 40, y + 20)
        time.sleep(0.3)
        check("moving without a button", window.geometry() == before)
    elif MODE == "finished":
        drag_cases(window, [
            ("on the former progress bar beside the notice", (72, 182), 1, (), True),
            ("on the former counter", (310, 180), 1, (), True),
            ("on the completion message", (180, 161), 1, (), False),
            ("on the notice", (170, 180), 1, (), False),
            ("from the close glyph onto the disc", (178, 45), 1, (), False),
        ])
        # A click outside the circle goes to what lies beneath.
        x, y = window.at(2, 2)
        xdotool("mousemove", x, y)
        time.sleep(0.2)
        under = dict(line.split("=") for line in xdotool("getmouselocation", "--shell").split())
        check("outside the circle is not the window", under["WINDOW"] != window.id, under["WINDOW"])

    # The close glyph ends the program.
    x, y = window.at(181, 47)
    xdotool("mousemove", x, y, "click", 1)
    try:
        installer.wait(timeout=30)
        check("close glyph ends the program", True)
    except subprocess.TimeoutExpired:
        check("close glyph ends the program", False)
        installer.kill()

    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


sys.exit(main())
