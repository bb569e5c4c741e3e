#!/usr/bin/python3
"""Acts as a panel that hosts StatusNotifierItems, on the session bus of the
environment, to check what the monitor exports over D-Bus: it owns the
watcher's name, starts the monitor (given as the arguments), opens its menu
the way xfce4-panel and waybar do (AboutToShow and "opened", never "closed"),
and checks that the exported layout comes to hold the later runs under the
next-run item, announced by LayoutUpdated. Prints PASS/FAIL lines; the exit
status is the number of failures.

  sni_host.py LOG_FILE EXPECTED_RUN VXMONITOR [ARGS...]
"""
import subprocess
import sys
import time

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

log_file, expected_run, command = sys.argv[1], sys.argv[2], sys.argv[3:]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
loop = GLib.MainContext.default()
items = []
layout_updates = []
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
    while time.monotonic() < deadline:
        while loop.iteration(False):
            pass
        value = test()
        if value:
            return value
        time.sleep(0.02)
    return None


def call(dest, path, iface, method, args=None, reply=None):
    return bus.call_sync(dest, path, iface, method, args,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
bus.register_object("/StatusNotifierWatcher", node.interfaces[0], method_call, get_property, None)
owned = []
Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                               lambda *a: owned.append(True), None)
if not wait_until(5, lambda: owned):
    report(False, "the watcher's name could not be owned")
    sys.exit(1)

monitor = subprocess.Popen(command, stdout=open(log_file, "w"), stderr=subprocess.STDOUT)
try:
    item = wait_until(20, lambda: items and items[0])
    report(bool(item), "the monitor registered a StatusNotifierItem: %r" % (item,))
    if not item:
        sys.exit(failures)
    service, path = item
    menu_path = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                     GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)").unpack()[0]
    bus.signal_subscribe(service, MENU, "LayoutUpdated", menu_path, None,
                         Gio.DBusSignalFlags.NONE,
                         lambda *a: layout_updates.append(a[5].unpack()), None)

    def next_run_children():
        _, tree = call(service, menu_path, MENU, "GetLayout",
                       GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
        for ident, props, children in tree[2]:
            if props.get("label", "").startswith(expected_run.split("|")[0]):
                return props, [c[1].get("label", "-") for c in children]
        return None

    # Opened as panels open it: AboutToShow, "opened", and never "closed".
    call(service, menu_path, MENU, "AboutToShow", GLib.Variant("(i)", (0,)), "(b)")
    call(service, menu_path, MENU, "Event",
         GLib.Variant("(isvu)", (0, "opened", GLib.Variant("s", ""), 0)))
    first, later = expected_run.split("|", 1)

    def later_runs_exported():
        found = next_run_children()
        return layout_updates and found and later in found[1] and found

    found = wait_until(15, later_runs_exported)
    report(bool(found), "after a LayoutUpdated the next-run item %r has the later runs in its "
           "exported submenu: %r" % (first, found and found[1]))
    if found:
        report(found[0].get("children-display") == "submenu", "and is shown with a submenu")

    # A panel that never says the menu closed: the monitor takes it as closed.
    closed = wait_until(15, lambda: "taken as closed" in open(log_file).read())
    report(bool(closed), "the monitor took the menu as closed without a \"closed\" event")
finally:
    monitor.terminate()
    monitor.wait(10)
sys.exit(failures)
