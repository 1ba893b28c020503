#!/usr/bin/python3
"""Downloads one file into the module on one port through the automation
server of ostrel, and prints the result.

    examples/download.py PORT DIRECTORY FILE [CPU_TYPE]

PORT is the port number (7 for COM7), FILE a .bin, .qpb or .qpk file in
DIRECTORY. The session bus starts the server when `ostrel -regserver` was
run once; otherwise start `ostrel -Embedding` first. Exits 0 on success, 1
when the download failed and 2 for a usage error."""
import sys
import time

import dbus

BUS_NAME = "ostrel.application"


def main(argv):
    if len(argv) not in (4, 5) or not argv[1].isdigit():
        print(__doc__.strip(), file=sys.stderr)
        return 2
    port, directory, name = int(argv[1]), argv[2], argv[3]
    cpu_type = int(argv[4]) if len(argv) == 5 else 0  # 0: detect the family

    bus = dbus.SessionBus()
    application = dbus.Interface(bus.get_object(BUS_NAME, "/"), "ostrel.Application")
    path = application.CreateObject()
    ostrel = dbus.Interface(bus.get_object(BUS_NAME, path), "ostrel.IOstrel")
    try:
        # Every file name in a list is followed by "|".
        ostrel.setDownloadOptions(port, 115200, directory, name + "|", "", "",
                                  0, 0, 0, 0, 0, 0, cpu_type, 0, "")
        ostrel.start(port)
        while not ostrel.isDownloadOver(port):
            print("\rCOM%d %3d%%" % (port, ostrel.getProgress(port)), end="", flush=True)
            time.sleep(0.5)
        code = ostrel.getErrorCode(port)
        print("\r%s" % ostrel.getErrorMsg(port))
        return 0 if code == 0 else 1
    finally:
        # The last release ends the server.
        application.Release(path)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
