#!/usr/bin/env python3
"""Asks a window whether its program's event loop answers: sends it the
_NET_WM_PING a window manager sends (EWMH) and waits for the answer, which
the program gives only from its event loop (Qt does so for every top-level
window, which lists _NET_WM_PING in its WM_PROTOCOLS).

    wm_ping.py WINDOW-ID SECONDS

Prints how long the answer took, in milliseconds, and exits 0; exits 1 when
no answer came within SECONDS, 2 when the display cannot be opened. Talks to
the X server through libX11, so it needs nothing but the library itself.
"""
import ctypes
import ctypes.util
import select
import sys
import time

CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
NO_EVENT_MASK = 0


class ClientMessage(ctypes.Structure):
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


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    window = int(sys.argv[1], 0)
    seconds = float(sys.argv[2])
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x.XOpenDisplay(None)
    if not display:
        print("wm_ping.py: cannot open the display", file=sys.stderr)
        return 2
    root = x.XDefaultRootWindow(display)
    protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    ping = x.XInternAtom(display, b"_NET_WM_PING", 0)
    # The answer is sent to the root window for the window manager, with the
    # masks SubstructureRedirect (which only the window manager may select)
    # and, from Qt, StructureNotify, or from others SubstructureNotify: a
    # client that selects either of the latter is given it too.
    x.XSelectInput(display, root, STRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_NOTIFY_MASK)
    stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
    event = Event()
    event.client.type = CLIENT_MESSAGE
    event.client.window = window
    event.client.message_type = protocols
    event.client.format = 32
    event.client.data[0] = ping
    event.client.data[1] = stamp
    event.client.data[2] = window
    sent = time.monotonic()
    x.XSendEvent(display, window, 0, NO_EVENT_MASK, ctypes.byref(event))
    x.XFlush(display)
    deadline = sent + seconds
    fd = x.XConnectionNumber(display)
    got = Event()
    while True:
        while x.XPending(display):
            x.XNextEvent(display, ctypes.byref(got))
            c = got.client
            if (got.type == CLIENT_MESSAGE and c.message_type == protocols and c.data[0] == ping
                    and c.data[1] & 0xFFFFFFFF == stamp and c.data[2] == window):
                print(int((time.monotonic() - sent) * 1000))
                x.XCloseDisplay(display)
                return 0
        left = deadline - time.monotonic()
        if left <= 0:
            x.XCloseDisplay(display)
            return 1
        select.select([fd], [], [], left)


if __name__ == "__main__":
    sys.exit(main())
