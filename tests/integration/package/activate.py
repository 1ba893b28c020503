#!/usr/bin/python3
"""Asks the bus at ADDRESS for the automation server, which the bus starts
from its service file, and prints what answered, one fact a line: the object
created, the server's process id, its program and its version. Releasing
the only object then lets the server end by itself."""
import os
import sys

import dbus

bus = dbus.bus.BusConnection(sys.argv[1])
root = bus.get_object("ostrel.application", "/")
path = root.CreateObject(dbus_interface="ostrel.Application")
daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
pid = int(daemon.GetConnectionUnixProcessID("ostrel.application", dbus_interface="org.freedesktop.DBus"))
print("object", path)
print("pid", pid)
print("program", os.readlink("/proc/%d/exe" % pid))
print("version", bus.get_object("ostrel.application", path).getVersion(dbus_interface="ostrel.IOstrel"))
sys.stdout.flush()
root.Release(path, dbus_interface="ostrel.Application")
