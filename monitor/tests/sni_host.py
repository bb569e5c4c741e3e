#!/usr/bin/python3
"""Acts as a panel that hosts StatusNotifierItems, on the session bus of the
environment, to check what the monitor exports over D-Bus: it owns the
watcher's name, starts the monitor (given as the arguments), opens its menu
as a panel does and reads the exported menu as a panel reads it. Prints
PASS/FAIL lines; the exit status is the number of failures.

  sni_host.py silent|reporting LOG_FILE ROOT VXSIM_ENGINE VXMONITOR [ARGS...]

silent:    a panel like xfce4-panel and waybar: AboutToShow and "opened",
           never "closed". The later runs reach the next-run item's submenu,
           and the monitor takes the menu as closed by itself.
gnome:     a panel like GNOME Shell's (it goes by that name): it opens the
           menu by itself (AboutToShow alone) as the item appears, and a
           person's opening says "opened" and "closed". Checked, after a
           failed run: the attention mark stays through the panel's own
           opening and goes with a person's; labels as GNOME Shell reads
           them; the icon goes by its symbolic drawing's path; the status
           line's image goes away as a run starts.
reporting: a panel like lxqt-panel: it says "closed" when its menu closes,
           reads a submenu's layout again when told it changed, and closes a
           menu whose whole layout is replaced while it opens. Checked: the
           first menu after start and the first after Do Not Disturb stay
           open; labels and images as the panel shows them; an open menu
           keeps up with a run that starts and ends long after it opened.

Labels are read as panels read them: "_" marks the keyboard accelerator and
is not shown, "__" shows one "_" (GNOME Shell drops only the first "_" that
stands before another character); invisible characters show nothing.
"""
import ctypes
import os
import re
import struct
import subprocess
import sys
import threading
import time
import zlib

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>
"""
MENU = "com.canonical.dbusmenu"
# How long a panel takes to open its menu, during which a new layout of the
# whole menu makes lxqt-panel close it.
OPENING_S = 1.5
# The runs the pane's schedule lister lists (sni-export.sh), as the menu shows them.
NEXT_RUN = "Data_2024 &y"
LATER_RUN = "R&D_x 02:00"
LONG_RUN = "/Volumes/" + "Backup-" * 14 + "end 03:00"

mode, log_file, root, engine, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], \
    sys.argv[5:]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
loop = GLib.MainContext.default()
items = []
failures = 0


def report(ok, what):
    global failures
    print(("PASS: " if ok else "FAIL: ") + what, flush=True)
    failures += 0 if ok else 1


def method_call(conn, sender, path, iface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        service = params.unpack()[0]
        # Qt gives its service name; the path is the usual one.
        items.append((service if service.startswith(":") or "." in service else sender,
                      service if service.startswith("/") else "/StatusNotifierItem"))
    invocation.return_value(None)


def get_property(conn, sender, path, iface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", [s + p for s, p in items])
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def wait_until(seconds, test):
    deadline = time.monotonic() + seconds
    while True:
        while loop.iteration(False):
            pass
        value = test()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(0.02)


def call(dest, path, iface, method, args=None, reply=None):
    return bus.call_sync(dest, path, iface, method, args,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


def shown_label(raw):
    if mode == "gnome":
        return re.sub("_([^_])", r"\1", raw, count=1).replace("\u2060", "")
    out, i = [], 0
    while i < len(raw):
        if raw[i] == "_":
            if raw[i + 1:i + 2] == "_":
                out.append("_")
                i += 2
            else:
                i += 1  # the accelerator mark
            continue
        out.append(raw[i])
        i += 1
    return "".join(c for c in out if c not in "\u200b\u2060")


def png_shows_something(data):
    """Whether a PNG has a pixel that is not wholly transparent black. Its
    rows are read filtered: rows of zeros stay zeros whatever the filter."""
    data = bytes(data)
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return False
    at, width, channels, depth, packed = 8, 0, 4, 8, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunk = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, _, depth, colour = struct.unpack(">IIBB", chunk[:10])
            channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
        elif kind == b"IDAT":
            packed += chunk
        at += 12 + length
    if not packed:
        return False
    rows = zlib.decompress(packed)
    stride = 1 + (width * channels * depth + 7) // 8
    return any(any(rows[i + 1:i + stride]) for i in range(0, len(rows), stride))


def has_image(props):
    """What a panel shows beside the label: a named icon, or image data with
    something in it (a wholly transparent image shows none)."""
    return bool(props.get("icon-name")) or png_shows_something(props.get("icon-data", b""))


class Panel:
    """The panel's own copy of the exported menu, kept as a panel keeps it."""

    def __init__(self, service, menu_path):
        self.service, self.menu_path = service, menu_path
        self.opening_until = 0
        self.replaced_while_opening = 0
        for signal in ("LayoutUpdated", "ItemsPropertiesUpdated"):
            bus.signal_subscribe(service, MENU, signal, menu_path, None,
                                 Gio.DBusSignalFlags.NONE, self.on_signal)
        self.tree = self.layout(0)

    def layout(self, parent):
        _, tree = call(self.service, self.menu_path, MENU, "GetLayout",
                       GLib.Variant("(iias)", (parent, -1, [])), "(u(ia{sv}av))").unpack()
        return tree

    def on_signal(self, _conn, _sender, _path, _iface, signal, params):
        if signal == "LayoutUpdated":
            _, parent = params.unpack()
            if parent == 0 and time.monotonic() < self.opening_until:
                self.replaced_while_opening += 1
            node = self.node(parent)
            if node is not None:
                fresh = self.layout(parent)
                node[1].clear()
                node[1].update(fresh[1])
                node[2][:] = fresh[2]
            return
        updated, removed = params.unpack()
        for ident, props in updated:
            node = self.node(ident)
            if node is not None:
                node[1].update(props)
        for ident, names in removed:
            node = self.node(ident)
            if node is not None:
                for name in names:
                    node[1].pop(name, None)

    def node(self, ident, node=None):
        node = node or self.tree
        if node[0] == ident:
            return node
        for child in node[2]:
            found = self.node(ident, child)
            if found is not None:
                return found
        return None

    def item(self, label_start, node=None):
        for child in (node or self.tree)[2]:
            if shown_label(child[1].get("label", "")).startswith(label_start):
                return child
        return None

    def event(self, ident, name):
        bus.call(self.service, self.menu_path, MENU, "Event",
                 GLib.Variant("(isvu)", (ident, name, GLib.Variant("s", ""), 0)),
                 None, Gio.DBusCallFlags.NONE, -1, None, None)

    def open(self, ident=0):
        if ident == 0:
            self.opening_until = time.monotonic() + OPENING_S
        call(self.service, self.menu_path, MENU, "AboutToShow", GLib.Variant("(i)", (ident,)),
             "(b)")
        self.event(ident, "opened")

    def opened_whole(self, what):
        """The menu was not replaced while it opened (waits the opening out)."""
        wait_until(OPENING_S, lambda: time.monotonic() >= self.opening_until)
        report(self.replaced_while_opening == 0,
               "%s: the menu is not replaced while the panel opens it (%d new layouts)"
               % (what, self.replaced_while_opening))
        self.replaced_while_opening = 0

    def later_runs(self):
        found = self.item(NEXT_RUN.split()[0][:4])
        return found and [shown_label(c[1].get("label", "")) for c in found[2]]


def engine_says(*args):
    subprocess.run([engine, "--root", root] + list(args), check=True)


def serve_watcher(owned):
    """The watcher, on a connection and a thread of its own, as a desktop's
    watcher is a service apart from its panel: the monitor asks the watcher
    with blocking calls whether a host is there, and is answered while this
    panel waits for an answer of the monitor's."""
    context = GLib.MainContext.new()
    context.push_thread_default()
    conn = Gio.DBusConnection.new_for_address_sync(
        Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    conn.register_object("/StatusNotifierWatcher", node.interfaces[0], method_call, get_property,
                         None)
    Gio.bus_own_name_on_connection(conn, "org.kde.StatusNotifierWatcher",
                                   Gio.BusNameOwnerFlags.NONE, lambda *a: owned.append(True), None)
    while True:
        context.iteration(True)


if mode == "gnome":
    # The watcher's program, as the monitor looks it up: GNOME Shell's.
    ctypes.CDLL(None).prctl(15, b"gnome-shell", 0, 0, 0)  # PR_SET_NAME
    # The last run failed: the icon carries the mark from the start.
    engine_says("start", "daily")
    engine_says("finish", "daily", "failure")

def gnome_panel(panel, service, path):
    """GNOME Shell's extension: AboutToShow alone as the item appears."""
    call(service, menu_path_of(service, path), MENU, "AboutToShow", GLib.Variant("(i)", (0,)),
         "(b)")
    report(wait_until(10, lambda: logged("attention mark on")), "the icon carries the mark")
    # Until the monitor takes that menu as closed, unseen.
    report(wait_until(10, lambda: logged("taken as closed")), "the panel's own opening ends")
    report(not logged("attention mark off"),
           "the panel's own opening leaves the mark on the icon")
    name = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "IconName")),
                "(v)").unpack()[0]
    drawing = ""
    if name.startswith("/") and os.path.isfile(name):
        with open(name) as svg:
            drawing = svg.read()
    # The mark keeps its colours: while it is on, the icon goes by pixels.
    report(name == "", "the marked icon goes by its pixels: %r" % name)

    def runs_listed():
        runs = panel.later_runs()
        return runs and LATER_RUN in runs and runs

    panel.event(0, "opened")
    panel.open()
    runs = wait_until(15, runs_listed)
    shown = shown_label(panel.item(NEXT_RUN[:4])[1].get("label", "")) if runs else None
    report(shown == NEXT_RUN, "\"_\" and \"&\" show as themselves: %r" % shown)
    report(LATER_RUN in (runs or []), "in the submenu too: %r" % (runs,))
    # A person looks a while: until then the panel has never said that a
    # menu closed, so the monitor takes this one as closed too, unseen.
    wait_until(10, lambda: log_count("taken as closed") >= 2)
    report(not logged("attention mark off"), "the mark stays while the person looks")
    panel.event(0, "closed")
    report(wait_until(10, lambda: logged("attention mark off")),
           "a person's look at the menu takes the mark away as the panel closes it")
    name = wait_until(10, lambda: call(
        service, path, "org.freedesktop.DBus.Properties", "Get",
        GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "IconName")), "(v)").unpack()[0])
    if name.startswith("/") and os.path.isfile(name):
        with open(name) as svg:
            drawing = svg.read()
    report(name.endswith("/vx-symbolic.svg") and "ColorScheme-Text" in drawing
           and "stroke" not in drawing.split("-->")[-1],
           "then the icon goes by its symbolic drawing, filled shapes only: %r" % name)

    def status_line():
        return panel.tree[2][0][1]

    report(has_image(status_line()), "the status line shows the last result's image")
    engine_says("start", "daily")
    engine_says("item", "Macintosh HD", "1", "1")
    report(wait_until(10, lambda: not has_image(status_line())),
           "the status line shows no image beside the running backup")
    engine_says("finish", "daily", "success")


def menu_path_of(service, path):
    return call(service, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)").unpack()[0]


owned = []
threading.Thread(target=serve_watcher, args=(owned,), daemon=True).start()
if not wait_until(5, lambda: owned):
    report(False, "the watcher's name could not be owned")
    sys.exit(1)

monitor = subprocess.Popen(command, stdout=open(log_file, "w"), stderr=subprocess.STDOUT)


def logged(text):
    return log_count(text) > 0


def log_count(text):
    with open(log_file) as log:
        return log.read().count(text)


try:
    item = wait_until(20, lambda: items and items[0])
    report(bool(item), "the monitor registered a StatusNotifierItem: %r" % (item,))
    if not item:
        sys.exit(failures)
    service, path = item
    menu_path = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                     GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)").unpack()[0]
    panel = Panel(service, menu_path)

    if mode == "gnome":
        gnome_panel(panel, service, path)
        sys.exit(failures)

    def later_runs_listed():
        runs = panel.later_runs()
        return runs and LATER_RUN in runs and runs

    panel.open()
    runs = wait_until(15, later_runs_listed)
    report(bool(runs), "the next-run item has the later runs in its submenu: %r" % (runs,))
    next_run = panel.item(NEXT_RUN[:4])
    report(bool(next_run) and next_run[1].get("children-display") == "submenu",
           "and is shown with a submenu")

    if mode == "silent":
        # A panel that never says the menu closed: the monitor takes it as closed.
        closed = wait_until(15, lambda: logged("taken as closed"))
        report(bool(closed), "the monitor took the menu as closed without a \"closed\" event")
        sys.exit(failures)

    panel.opened_whole("the first menu after start")
    shown = shown_label(next_run[1].get("label", "")) if next_run else None
    report(shown == NEXT_RUN, "\"_\" and \"&\" show as themselves: %r" % shown)
    report(LATER_RUN in (runs or []), "in the submenu too: %r" % LATER_RUN)
    long_ones = [r for r in runs or [] if r.startswith("/Volumes/")]
    report(len(long_ones) == 1 and len(long_ones[0]) <= 60 and "\u2026" in long_ones[0]
           and long_ones[0].endswith("end 03:00"),
           "a long label is cut in the middle: %r" % long_ones)
    panel.event(0, "closed")

    # Do Not Disturb on and off again; the next menu is the first after it.
    def shown_item(label):
        found = panel.item(label)
        return found if found and found[1].get("visible", True) else None

    panel.open()
    panel.event(shown_item("Do Not Disturb")[0], "clicked")
    resting = wait_until(15, lambda: shown_label(
        (panel.item("Resting") or (0, {}))[1].get("label", "")))
    report(bool(resting), "Do Not Disturb rests the next run: %r" % resting)
    panel.event(shown_item("Do Not Disturb")[0], "clicked")
    panel.event(0, "closed")
    wait_until(10, lambda: "paused" not in subprocess.run(
        ["ls", root + "/tmp/com.corvanta.vorlix"], capture_output=True, text=True).stdout)
    panel.open()
    runs = wait_until(15, later_runs_listed)
    report(bool(runs), "after Do Not Disturb the later runs are back: %r" % (runs,))
    panel.opened_whole("the first menu after Do Not Disturb")
    panel.event(0, "closed")

    # Open past the 4 s after which a silent panel's menu counts as closed
    # (this wait is that time, not a guess): the menu keeps up with a run
    # that starts and ends.
    def status_line():
        return panel.tree[2][0][1]

    report(has_image(status_line()), "the status line shows the last result's image")
    panel.open()
    wait_until(5, lambda: False)

    def stop_item_enabled():
        found = panel.item("Stop Backup")
        return found and found[1].get("enabled", True)

    engine_says("start", "daily")
    engine_says("item", "Macintosh HD", "1", "1")
    report(bool(wait_until(10, stop_item_enabled)),
           "a run that starts 5 s after the menu opened enables Stop Backup…")
    report(wait_until(10, lambda: not has_image(status_line())),
           "the status line shows no image beside the running backup: %r"
           % sorted(k for k in status_line() if k.startswith("icon")))
    engine_says("finish", "daily", "success")
    report(bool(wait_until(10, lambda: not stop_item_enabled())),
           "and its end disables it again, the menu still open")
    report(not logged("taken as closed"), "the monitor never took the open menu as closed")
    panel.event(0, "closed")
finally:
    monitor.terminate()
    monitor.wait(10)
sys.exit(failures)
