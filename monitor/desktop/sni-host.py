#!/usr/bin/python3
"""Reads a program's tray menu as a StatusNotifierItem host does, for tests.

    sni-host.py ITEM_ID MENU_FILE   (commands on standard input, one a line)

Like a panel, it fetches the exported menu (com.canonical.dbusmenu) once and
then keeps it up to date only from what the program announces: LayoutUpdated
and ItemsPropertiesUpdated, or AboutToShow answering that the layout changed.
A change the program makes without saying so is therefore not seen, as on a
real panel. After every change MENU_FILE is rewritten, one item a line,
indented by depth:

    LABEL<TAB>FLAGS          FLAGS: disabled hidden on off submenu separator

Commands:
    open                  AboutToShow and "opened" on the top menu, as a click on the icon does
    show LABEL            AboutToShow and "opened" on the submenu of the item so labelled
    click LABEL           "clicked" on the first shown item whose label starts so
    close                 "closed" on the top menu, as panels that say so do
    icon                  logs the item's IconName ("icon-name: NAME")

Like xfce4-panel and waybar, it never says by itself that a menu closed.
Labels are written as a panel shows them: "_" marks the keyboard accelerator
and is not shown, "__" shows one "_"; invisible characters show nothing.

The item is the registered StatusNotifierItem whose Id is ITEM_ID. Every
command's outcome goes to standard error; errors never stop the host.
"""
import os
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def log(*words):
    print("[sni-host]", *words, file=sys.stderr, flush=True)


def call(dest, path, iface, method, args=None, reply=None):
    return bus.call_sync(dest, path, iface, method, args,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


def prop(dest, path, iface, name):
    return call(dest, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", (iface, name)), "(v)").unpack()[0]


def shown_label(raw):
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


def find_item(item_id):
    """(service, item path) of the registered item with that Id, or None."""
    try:
        entries = prop(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredStatusNotifierItems")
    except GLib.Error:
        return None
    for entry in entries:
        service, _, path = entry.partition("/")
        path = "/" + path if path else "/StatusNotifierItem"
        try:
            if prop(service, path, ITEM, "Id") == item_id:
                return service, path
        except GLib.Error:
            continue
    return None


class Host:
    def __init__(self, item_id, menu_file):
        self.item_id = item_id
        self.menu_file = menu_file
        self.service = self.item_path = self.menu_path = None
        self.tree = None  # (id, props, [children])
        GLib.timeout_add(50, self.connect)

    def connect(self):
        found = find_item(self.item_id)
        if not found:
            return True  # try again
        self.service, self.item_path = found
        self.menu_path = prop(self.service, self.item_path, ITEM, "Menu")
        for signal in ("LayoutUpdated", "ItemsPropertiesUpdated"):
            bus.signal_subscribe(self.service, MENU, signal, self.menu_path, None,
                                 Gio.DBusSignalFlags.NONE, self.on_signal)
        self.fetch()
        log("menu of", self.item_id, "at", self.service, self.menu_path)
        return False

    def fetch(self):
        _, self.tree = call(self.service, self.menu_path, MENU, "GetLayout",
                            GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
        self.write()

    def on_signal(self, _conn, _sender, _path, _iface, signal, params):
        if signal == "LayoutUpdated":
            self.fetch()
            return
        updated, removed = params.unpack()
        for ident, props in updated:
            node = self.node(ident)
            if node:
                node[1].update(props)
        for ident, names in removed:
            node = self.node(ident)
            if node:
                for name in names:
                    node[1].pop(name, None)
        self.write()

    def node(self, ident, node=None):
        node = node or self.tree
        if node is None:
            return None
        if node[0] == ident:
            return node
        for child in node[2]:
            found = self.node(ident, child)
            if found:
                return found
        return None

    def items(self, node=None, depth=0):
        """(depth, id, label, props) of every item below node, in menu order."""
        node = node or self.tree
        for child in node[2]:
            props = child[1]
            yield depth, child[0], shown_label(props.get("label", "")), props
            yield from self.items(child, depth + 1)

    def write(self):
        lines = []
        for depth, _, label, props in self.items():
            flags = []
            if props.get("type") == "separator":
                flags.append("separator")
            if props.get("enabled", True) is False:
                flags.append("disabled")
            if props.get("visible", True) is False:
                flags.append("hidden")
            if "toggle-type" in props:
                flags.append("on" if props.get("toggle-state") == 1 else "off")
            if props.get("children-display") == "submenu":
                flags.append("submenu")
            lines.append("  " * depth + label + "\t" + " ".join(flags))
        partial = self.menu_file + ".new"
        with open(partial, "w") as out:
            out.write("\n".join(lines) + "\n")
        os.replace(partial, self.menu_file)

    def shown_id(self, prefix):
        for _, ident, label, props in self.items():
            if label.startswith(prefix) and props.get("visible", True) is not False:
                return ident
        raise LookupError("no shown item labelled %r" % prefix)

    def event(self, ident, name):
        # Not waited for: what a click starts (a modal alert) may hold the answer back.
        bus.call(self.service, self.menu_path, MENU, "Event",
                 GLib.Variant("(isvu)", (ident, name, GLib.Variant("s", ""),
                                         int(time.time()) & 0xFFFFFFFF)),
                 None, Gio.DBusCallFlags.NONE, -1, None, None)

    def about_to_show(self, ident):
        (changed,) = call(self.service, self.menu_path, MENU, "AboutToShow",
                          GLib.Variant("(i)", (ident,)), "(b)").unpack()
        if changed:
            self.fetch()
        self.event(ident, "opened")

    def command(self, line):
        verb, _, arg = line.strip().partition(" ")
        if self.tree is None:
            raise RuntimeError("no menu yet")
        if verb == "open":
            self.about_to_show(0)
        elif verb == "show":
            self.about_to_show(self.shown_id(arg))
        elif verb == "click":
            self.event(self.shown_id(arg), "clicked")
        elif verb == "close":
            self.event(0, "closed")
        elif verb == "icon":
            log("icon-name:", prop(self.service, self.item_path, ITEM, "IconName"))
        else:
            raise ValueError("unknown command %r" % verb)

    def on_input(self, source, _condition):
        line = source.readline()
        if not line:
            loop.quit()
            return False
        try:
            self.command(line)
            log("done:", line.strip())
        except (GLib.Error, LookupError, RuntimeError, ValueError) as error:
            log("failed:", line.strip(), "-", error)
        return True


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    host = Host(sys.argv[1], sys.argv[2])
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, host.on_input)
    loop.run()
