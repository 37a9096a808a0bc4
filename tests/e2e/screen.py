"""The X display of a run: screenshots read with Pillow, and a watch of the
windows X maps."""

import select
import threading

from PIL import Image, ImageGrab
from Xlib import X, XK, display as xdisplay, error as xerror
from Xlib.ext import xtest


class Screen:
    """The run's X display: what it shows, and a person's mouse and keys
    (through the XTEST extension, with no process of their own)."""

    def __init__(self, display):
        self.name = display
        self._display = xdisplay.Display(display)
        self._root = self._display.screen().root

    def close(self):
        self._display.close()

    def screenshot(self, path=None):
        """The whole screen as an RGB image (saved to path when given)."""
        image = ImageGrab.grab(xdisplay=self.name).convert("RGB")
        if path is not None:
            image.save(path)
        return image

    def grab(self, box):
        """The screen's box (left, top, right, bottom) as an RGB image: the
        same pixels as a screenshot's, read over this connection, so a wait
        can look often at what it needs without loading a busy machine."""
        left, top, right, bottom = box
        size = (right - left, bottom - top)
        reply = self._root.get_image(left, top, size[0], size[1], X.ZPixmap, 0xFFFFFFFF)
        # Xvfb's 24-bit screen: 32 bits a pixel, blue first.
        assert (reply.depth, len(reply.data)) == (24, size[0] * size[1] * 4), "a 24-bit screen"
        return Image.frombytes("RGB", size, reply.data, "raw", "BGRX")

    def mapped(self, name):
        """The mapped top-level windows named name."""
        found = []
        for window in self._root.query_tree().children:
            try:
                if window.get_attributes().map_state == X.IsViewable and window.get_wm_name() == name:
                    found.append(window)
            except xerror.XError:
                pass  # gone while we looked
        return found

    def shows(self, name):
        """A top-level window named name is mapped."""
        return bool(self.mapped(name))

    def window(self, window_id):
        """The top-level window of that X id."""
        return TopLevel(self._root, self._display.create_resource_object("window", window_id))

    def under_pointer(self):
        """The X id of the top-level window a click goes to (the windows'
        shapes count); None for the desktop."""
        child = self._root.query_pointer().child
        return child.id if child else None

    def move(self, x, y):
        xtest.fake_input(self._display, X.MotionNotify, x=int(x), y=int(y))
        self._display.sync()

    def press(self, button=1):
        xtest.fake_input(self._display, X.ButtonPress, button)
        self._display.sync()

    def release(self, button=1):
        xtest.fake_input(self._display, X.ButtonRelease, button)
        self._display.sync()

    def click(self, x, y, button=1):
        self.move(x, y)
        self.press(button)
        self.release(button)

    def key(self, name):
        self.key_down(name)
        self.key_up(name)

    def key_down(self, name):
        self._key(X.KeyPress, name)

    def key_up(self, name):
        self._key(X.KeyRelease, name)

    def _key(self, kind, name):
        xtest.fake_input(self._display, kind, self._display.keysym_to_keycode(XK.string_to_keysym(name)))
        self._display.sync()


class TopLevel:
    """A top-level window as X has it."""

    def __init__(self, root, window):
        self._root = root
        self.window = window

    @property
    def id(self):
        return self.window.id

    def place(self):
        """Its top-left corner on the screen."""
        at = self.window.translate_coords(self._root, 0, 0)
        return (-at.x, -at.y)

    def size(self):
        geometry = self.window.get_geometry()
        return (geometry.width, geometry.height)


def _grey(image, rect):
    left, top, width, height = rect
    return image.crop((left, top, left + width, top + height)).convert("L").getdata()


def dark_pixels(image, rect):
    """Ink: pixels of the rectangle (left, top, width, height) darker than
    30% grey, as text is."""
    return sum(1 for v in _grey(image, rect) if v < 0.30 * 255)


def light_pixels(image, rect):
    """Pixels of the rectangle lighter than 95% grey: the progress bar's
    white trough."""
    return sum(1 for v in _grey(image, rect) if v > 0.95 * 255)


def shifted(rect, origin):
    """A window-relative rectangle on the screen, the window at origin."""
    return (origin[0] + rect[0], origin[1] + rect[1], rect[2], rect[3])


class MapWatch:
    """Every window X maps on the display while the watch runs, with its
    name as X has it then: a window that only flashes is seen too. Used as a
    context manager; the watch is in effect once __enter__ returns."""

    def __init__(self, display):
        self._display = xdisplay.Display(display)
        self._stop = threading.Event()
        self._lock = threading.Lock()
        self._mapped = threading.Condition(self._lock)
        self._maps = []
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def __enter__(self):
        root = self._display.screen().root
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        # The server has taken the mask once this round trip is answered.
        self._display.sync()
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(10)
        self._display.close()

    def maps(self):
        """(window id, name) of each map so far, in order."""
        with self._lock:
            return list(self._maps)

    def named(self, name, within=0.0):
        """The ids of the windows mapped so far named name. When there is
        none, it first waits up to within seconds for the watch's next map:
        a condition for wait_until that wakes as the map comes, with no
        spin."""
        with self._mapped:
            if not any(mapped == name for _, mapped in self._maps):
                self._mapped.wait(within)
            return [window for window, mapped in self._maps if mapped == name]

    def _watch(self):
        while not self._stop.is_set():
            if not self._display.pending_events():
                select.select([self._display.fileno()], [], [], 0.1)
                continue
            event = self._display.next_event()
            if event.type != X.MapNotify:
                continue
            try:
                name = event.window.get_wm_name()
            except xerror.XError:
                name = None  # gone again already
            with self._mapped:
                self._maps.append((event.window.id, name))
                self._mapped.notify_all()
