#!/usr/bin/python3
"""A stand-in for logind's manager on a bus of the check's own.

    fake_logind.py ADDRESS LOG

Owns org.freedesktop.login1 on the bus at ADDRESS and serves
/org/freedesktop/login1 with Suspend, Hibernate and PowerOff, each taking the
interactive flag; writes one line "METHOD FLAG" to LOG for each call.
Suspend and PowerOff succeed; Hibernate answers with logind's error for an
operation the machine does not support, so that a refusal can be seen.
Prints "ready" once it owns the name; runs until killed.
"""
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Suspend"><arg name="interactive" type="b" direction="in"/></method>
    <method name="Hibernate"><arg name="interactive" type="b" direction="in"/></method>
    <method name="PowerOff"><arg name="interactive" type="b" direction="in"/></method>
  </interface>
</node>
"""

address, log = sys.argv[1], sys.argv[2]
bus = Gio.DBusConnection.new_for_address_sync(
    address,
    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
    None, None)


def called(connection, sender, path, interface, method, parameters, invocation):
    with open(log, "a") as f:
        f.write("%s %s\n" % (method, "true" if parameters.unpack()[0] else "false"))
    if method == "Hibernate":
        invocation.return_dbus_error("org.freedesktop.login1.NotSupported",
                                     "Hibernation is not supported here")
    else:
        invocation.return_value(None)


node = Gio.DBusNodeInfo.new_for_xml(XML)
bus.register_object("/org/freedesktop/login1", node.interfaces[0], called, None, None)
reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "RequestName", GLib.Variant("(su)", ("org.freedesktop.login1", 4)),
                      None, Gio.DBusCallFlags.NONE, -1, None)
if reply.unpack()[0] != 1:
    sys.exit("the name is taken")
print("ready", flush=True)
GLib.MainLoop().run()
