"""A stand-in for the trace tool: a process named "tobrin" that owns
"tobrin.vigil" on the session bus and logs each call, one name a line.
Usage: vigil_standin.py PORT LOG"""
import ctypes
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PR_SET_NAME = 15


class Vigil(dbus.service.Object):
    def __init__(self, connection, port, log):
        super().__init__(connection, "/")
        self.port_name, self.log, self.is_connected = port, log, True

    def record(self, call):
        with open(self.log, "a") as f:
            f.write(call + "\n")

    @dbus.service.method("tobrin.Vigil", out_signature="s")
    def port(self):
        self.record("port")
        return self.port_name

    @dbus.service.method("tobrin.Vigil", out_signature="b")
    def connected(self):
        self.record("connected")
        return self.is_connected

    @dbus.service.method("tobrin.Vigil")
    def disconnect(self):
        self.record("disconnect")
        self.is_connected = False

    @dbus.service.method("tobrin.Vigil")
    def connect(self):
        self.record("connect")
        self.is_connected = True


if __name__ == "__main__":
    ctypes.CDLL(None).prctl(PR_SET_NAME, b"tobrin", 0, 0, 0)
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    connection = dbus.SessionBus()
    vigil = Vigil(connection, sys.argv[1], sys.argv[2])
    name = dbus.service.BusName("tobrin.vigil", connection)
    GLib.MainLoop().run()
