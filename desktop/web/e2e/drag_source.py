#!/usr/bin/python3
"""A small window that offers files for dragging, as a file manager would: the end-to-end session presses the
mouse on it and drops on Tarnwick's window. The files go as a text/uri-list; a second source offers plain text,
which brings no file at all.
    drag_source.py <file>...     (with no file: plain text only)
The window is titled "tw-drag-source" and sits at the top-left corner of the screen."""

import sys
from pathlib import Path

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

uris = [Path(p).resolve().as_uri() for p in sys.argv[1:]]

window = Gtk.Window(title="tw-drag-source")
window.set_default_size(200, 120)
window.move(0, 0)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
window.add(box)

if uris:
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_uri_targets()
    box.connect("drag-data-get", lambda _w, _ctx, data, _info, _time: data.set_uris(uris))
else:
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_text_targets()
    box.connect("drag-data-get", lambda _w, _ctx, data, _info, _time: data.set_text("just some words", -1))

window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
