"""A client of the test's X server through libX11 and libXtst: synthetic
keys and clicks (XTest), a close request as a window manager sends it,
window lookup by title and root-window captures. No window manager runs, so
a window sits at the root's (0, 0)."""

import ctypes
import ctypes.util
import os
import subprocess

import numpy as np

_x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
_x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]

_CLIENT_MESSAGE = 33
_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFFFFFFFFFF


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


class _Image(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
        ("obdata", ctypes.c_void_p),
        ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
    ]


class X11Client:
    def __init__(self, display_name):
        self.display_name = display_name
        self.display = _x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot connect to X display {display_name}")
        self.root = _x11.XDefaultRootWindow(self.display)

    def close(self):
        _x11.XCloseDisplay(self.display)

    def _key(self, keysym, down):
        code = _x11.XKeysymToKeycode(self.display, _x11.XStringToKeysym(keysym.encode()))
        _xtst.XTestFakeKeyEvent(self.display, code, down, 0)
        _x11.XSync(self.display, 0)

    def key_down(self, keysym):
        self._key(keysym, 1)

    def key_up(self, keysym):
        self._key(keysym, 0)

    def move_pointer(self, x, y):
        _xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        _x11.XSync(self.display, 0)

    def click(self, button=1):
        for down in (1, 0):
            _xtst.XTestFakeButtonEvent(self.display, button, down, 0)
        _x11.XSync(self.display, 0)

    def button(self, down, button=1):
        """Presses (`down`) or releases one mouse button."""
        _xtst.XTestFakeButtonEvent(self.display, button, 1 if down else 0, 0)
        _x11.XSync(self.display, 0)

    def find_window(self, title):
        """The top-level window titled `title`, or None."""
        found = None
        for window in self._top_levels():
            name = ctypes.c_char_p()
            if _x11.XFetchName(self.display, window, ctypes.byref(name)) and name.value is not None:
                if name.value.decode() == title:
                    found = window
                _x11.XFree(name)
        return found

    def viewable(self, window):
        """Whether `window` is on the screen (mapped, with its parents mapped); a destroyed one is not. Asked by
        `xwininfo` in a process of its own: reading a window that goes meanwhile is an X error, which would end
        this process."""
        result = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True, timeout=60,
                                env=dict(os.environ, DISPLAY=self.display_name))
        return result.returncode == 0 and "Map State: IsViewable" in result.stdout

    def _top_levels(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        _x11.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                        ctypes.byref(count))
        windows = [children[i] for i in range(count.value)]
        if children:
            _x11.XFree(children)
        return windows

    def request_close(self, window):
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = _x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = _x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        _x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        _x11.XSync(self.display, 0)

    def capture(self, width, height, left=0, top=0):
        """The root window's `width` x `height` pixels from (`left`, `top`), the top-left by default, as an RGB uint8
        array."""
        pointer = _x11.XGetImage(self.display, self.root, left, top, width, height, _ALL_PLANES, _Z_PIXMAP)
        if not pointer:
            raise RuntimeError("XGetImage of the root window failed")
        image = _Image.from_address(pointer)
        try:
            stride, step = image.bytes_per_line, image.bits_per_pixel // 8
            raw = np.ctypeslib.as_array(image.data, shape=(height * stride,)).copy()
            pixels = np.zeros((height, width), dtype=np.uint64)
            for byte in range(step):
                pixels |= raw.reshape(height, stride)[:, byte : width * step : step].astype(np.uint64) << np.uint64(8 * byte)
            channels = []
            for mask in (image.red_mask, image.green_mask, image.blue_mask):
                shift = (mask & -mask).bit_length() - 1
                top = mask >> shift
                channels.append(((pixels >> np.uint64(shift)) & np.uint64(top)) * 255 // top)
            return np.stack(channels, axis=-1).astype(np.uint8)
        finally:
            image.destroy_image(pointer)
