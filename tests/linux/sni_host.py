#!/usr/bin/python3
"""A small tray host of the Linux checks' own, on the session bus.

    sni_host.py serve DIR          # until killed
    sni_host.py call DIR METHOD    # Activate, SecondaryActivate or ContextMenu on the item

"serve" takes the names a desktop's panel and notification daemon own
(org.kde.StatusNotifierWatcher with a host registered, and
org.freedesktop.Notifications) and shows what it is given as a panel would,
in files of DIR that the checks read:

    item           the registered item's bus name and object path
    tooltip        the title of its ToolTip, re-read on each NewToolTip
    title          its Title
    icon           a digest of its IconPixmap, re-read on each NewIcon
    status         its Status (Active, Passive or NeedsAttention), re-read on each NewStatus
    menu_path      its Menu object path
    notifications  one JSON line for each Notify: app name, summary, body
    signals        one line for each signal of the item the host saw

and reads one that the checks may write:

    capabilities   what GetCapabilities answers, words apart (default "body")

Each file is replaced whole, so a reader never sees half of one. "call"
makes the call a panel makes on a click (left, middle, right) on the item
named in DIR/item.
"""
import hashlib
import json
import os
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>"""

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>"""


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".new", path)


def append(folder, name, line):
    with open(os.path.join(folder, name), "a", encoding="utf-8") as f:
        f.write(line + "\n")


def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def icon_digest(pixmaps):
    if not pixmaps:
        return "none"
    h = hashlib.sha1()
    for w, hgt, data in sorted(pixmaps, key=lambda p: (p[0], p[1])):
        h.update(b"%dx%d:" % (w, hgt))
        h.update(bytes(data))
    return h.hexdigest()


def serve(folder):
    conn = bus()
    items = []
    notifications = [0]

    # A panel never waits for an item: the item may be waiting for the panel.
    def show(name, path, what):
        def got(prop, shown):
            def done(c, result):
                try:
                    value = c.call_finish(result).unpack()[0]
                except GLib.Error as e:
                    append(folder, "errors", "%s: %s" % (prop, e.message))
                    return
                write(folder, shown[0], shown[1](value))
            conn.call(name, path, "org.freedesktop.DBus.Properties", "Get",
                      GLib.Variant("(ss)", (ITEM, prop)), GLib.VariantType("(v)"),
                      Gio.DBusCallFlags.NONE, 5000, None, done)
        if what in ("all", "tooltip"):
            got("ToolTip", ("tooltip", lambda tip: tip[2]))
        if what in ("all", "icon"):
            got("IconPixmap", ("icon", icon_digest))
        if what in ("all", "status"):
            got("Status", ("status", str))
        if what == "all":
            got("Title", ("title", str))
            got("Menu", ("menu_path", str))

    def on_item_signal(_c, sender, path, _iface, signal, _params, _data):
        append(folder, "signals", signal)
        if signal == "NewToolTip":
            show(sender, path, "tooltip")
        elif signal == "NewIcon":
            show(sender, path, "icon")
        elif signal == "NewStatus":
            show(sender, path, "status")

    def watcher_call(_c, sender, _path, _iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            # A path names an object of the caller; a name, the usual path.
            name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            items.append(name + path)
            write(folder, "item", "%s %s\n" % (name, path))
            conn.signal_subscribe(name, ITEM, None, path, None, Gio.DBusSignalFlags.NONE,
                                  on_item_signal, None)
            invocation.return_value(None)
            conn.emit_signal(None, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered",
                             GLib.Variant("(s)", (name + path,)))
            show(name, path, "all")
        else:
            invocation.return_value(None)

    def watcher_property(_c, _sender, _path, _iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def notifications_call(_c, _sender, _path, _iface, method, params, invocation):
        if method == "Notify":
            app, _replaces, _icon, summary, body, _actions, _hints, _timeout = params.unpack()
            notifications[0] += 1
            append(folder, "notifications", json.dumps({"app": app, "summary": summary, "body": body}))
            invocation.return_value(GLib.Variant("(u)", (notifications[0],)))
        elif method == "GetCapabilities":
            try:
                with open(os.path.join(folder, "capabilities"), encoding="utf-8") as f:
                    capabilities = f.read().split()
            except OSError:
                capabilities = ["body"]
            invocation.return_value(GLib.Variant("(as)", (capabilities,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("check", "tallbell", "1", "1.2")))
        else:
            invocation.return_value(None)

    watcher = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    conn.register_object("/StatusNotifierWatcher", watcher, watcher_call, watcher_property, None)
    notifier = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
    conn.register_object("/org/freedesktop/Notifications", notifier, notifications_call, None, None)
    owned = []
    for name in (WATCHER, "org.kde.StatusNotifierHost-%d" % os.getpid(),
                 "org.freedesktop.Notifications"):
        reply = conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "RequestName", GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"),
                               Gio.DBusCallFlags.NONE, 5000, None)
        owned.append(reply.unpack()[0] == 1)
    if not all(owned):
        print("sni_host: a name is taken on this bus", file=sys.stderr)
        return 1
    write(folder, "ready", "1\n")
    GLib.MainLoop().run()
    return 0


def item(folder):
    with open(os.path.join(folder, "item"), encoding="utf-8") as f:
        name, path = f.read().split()
    return name, path


def call(folder, method):
    name, path = item(folder)
    bus().call_sync(name, path, ITEM, method, GLib.Variant("(ii)", (10, 10)), None,
                    Gio.DBusCallFlags.NONE, 5000, None)
    return 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "serve":
        return serve(argv[2])
    if len(argv) == 4 and argv[1] == "call":
        return call(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
