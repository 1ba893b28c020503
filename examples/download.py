#!/usr/bin/python3
"""Downloads one file into the module on one port through the automation
server of ostrel, and prints the result.

    examples/download.py PORT DIRECTORY FILE [CPU_TYPE]

PORT is the port number (7 for COM7), FILE a .bin, .qpb or .qpk file in
DIRECTORY. The session bus starts the server when `ostrel -regserver` was
run once; otherwise start `ostrel -Embedding` first. The progress and the
end arrive as signals of the client's object (JobProgress, JobEnded): the
client waits for them instead of asking. Exits 0 on success, 1 when the
download failed and 2 for a usage error."""
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

BUS_NAME = "ostrel.application"
INTERFACE = "ostrel.IOstrel"


def main(argv):
    if len(argv) not in (4, 5) or not argv[1].isdigit():
        print(__doc__.strip(), file=sys.stderr)
        return 2
    port, directory, name = int(argv[1]), argv[2], argv[3]
    cpu_type = int(argv[4]) if len(argv) == 5 else 0  # 0: detect the family

    bus = dbus.SessionBus(mainloop=dbus.mainloop.glib.DBusGMainLoop())
    application = dbus.Interface(bus.get_object(BUS_NAME, "/"), "ostrel.Application")
    path = application.CreateObject()
    ostrel = dbus.Interface(bus.get_object(BUS_NAME, path), INTERFACE)
    loop = GLib.MainLoop()
    result = {}

    def progress(job_port, percent, _bytes):
        if job_port == port:
            print("\rCOM%d %3d%%" % (port, percent), end="", flush=True)

    def ended(job_port, code, line):
        if job_port == port:
            result.update(code=int(code), line=str(line))
            loop.quit()

    def server_changed(owner):
        if not owner:  # the server left the bus: no end will come
            loop.quit()

    bus.add_signal_receiver(progress, "JobProgress", INTERFACE, BUS_NAME, path)
    bus.add_signal_receiver(ended, "JobEnded", INTERFACE, BUS_NAME, path)
    watch = bus.watch_name_owner(BUS_NAME, server_changed)
    try:
        # Every file name in a list is followed by "|".
        ostrel.setDownloadOptions(port, 115200, directory, name + "|", "", "",
                                  0, 0, 0, 0, 0, 0, cpu_type, 0, "")
        ostrel.start(port)
        loop.run()
        if not result:
            print("\nThe automation server ended before the download did", file=sys.stderr)
            return 1
        print("\r%s" % result["line"])
        return 0 if result["code"] == 0 else 1
    finally:
        watch.cancel()
        # The last release ends the server.
        if bus.name_has_owner(BUS_NAME):
            application.Release(path)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
