#!/usr/bin/python3
"""Runs one download through the remote-control service of ostrel-classic
and prints every record the service publishes, decoded.

    examples/classic_remote.py [--pid PID] --port N --directory DIR
                               --binaries A.bin[,B.bin...] [--rate R] [--cpu T]

Without --pid the one running ostrel-classic on the session bus is used
(its service is "ostrel.dde.ostrel" + its process id). The client connects,
stores the options of COM<N> ("setopt"), starts the download ("startdwl"),
prints the "progress", "flashinfos" and "dwlover" records until the download
on its port ends, and disconnects. Exits 0 when the download succeeded, 1
when it failed or the service refused, 2 for a usage error."""
import argparse
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

PREFIX = "ostrel.dde.ostrel"


def header(code, length):
    """The 20-byte header every record starts with."""
    return (bytes([0xAA, 0x21]) + (length - 16).to_bytes(2, "little") + bytes(12) + bytes([code, 0]) +
            (length - 20).to_bytes(2, "little"))


def setopt(port, rate, directory, binaries, cpu):
    """The 1036-byte "setopt" record; each file name is followed by '|'."""
    record = bytearray(header(0, 1036)) + bytearray(1016)
    record[20] = port
    record[21:25] = rate.to_bytes(4, "little")
    for at, text in ((25, directory), (225, "".join(name + "|" for name in binaries))):
        data = text.encode()
        if len(data) >= 200:
            raise SystemExit("%s: longer than 199 bytes" % text)
        record[at:at + len(data)] = data
    record[825] = 1                                 # erase the firmware binary
    record[834:838] = cpu.to_bytes(4, "little")     # 0 detect, 1..3 the CPU type
    return bytes(record)


def port_command(port):
    """The 21-byte "startdwl" / "stopdwl" record."""
    return header(0, 21) + bytes([port])


def decode(item, record):
    """One line for an advised record."""
    if item == "progress":
        pairs = [(record[21 + 2 * i], record[22 + 2 * i]) for i in range(record[20])]
        return "progress: " + ", ".join("COM%d %d%%" % pair for pair in pairs)
    if item == "flashinfos":
        name = record[21:41].rstrip(b"\0").decode(errors="replace")
        return "flashinfos: COM%d flash %s, %d KB" % (record[20], name, int.from_bytes(record[41:45], "little"))
    if item == "dwlover":
        code = int.from_bytes(record[21:25], "little", signed=True)
        return "dwlover: COM%d ended with code %d" % (record[20], code)
    return "%s: %s" % (item, record.hex())


def service_name(bus, pid):
    if pid is not None:
        return PREFIX + str(pid)
    names = [str(n) for n in bus.list_names() if str(n).startswith(PREFIX)]
    if len(names) != 1:
        raise SystemExit("%d ostrel-classic services on the session bus (%s): name one with --pid"
                         % (len(names), ", ".join(names) or "none"))
    return names[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pid", type=int)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--directory", required=True)
    parser.add_argument("--binaries", required=True)
    parser.add_argument("--rate", type=int, default=115200)
    parser.add_argument("--cpu", type=int, default=1)
    args = parser.parse_args()

    bus = dbus.SessionBus(mainloop=dbus.mainloop.glib.DBusGMainLoop())
    name = service_name(bus, args.pid)
    root = dbus.Interface(bus.get_object(name, "/"), "ostrel.Dde")
    command = dbus.Interface(bus.get_object(name, "/command"), "ostrel.Dde.Command")
    info = dbus.Interface(bus.get_object(name, "/info"), "ostrel.Dde.Info")

    loop = GLib.MainLoop()
    result = {"code": None}

    def on_advise(item, record):
        record = bytes(record)
        print(decode(str(item), record), flush=True)
        if item == "dwlover" and record[20] == args.port:
            result["code"] = int.from_bytes(record[21:25], "little", signed=True)
            loop.quit()

    bus.add_signal_receiver(on_advise, "Advise", "ostrel.Dde.Info", name, "/info", byte_arrays=True)
    if not root.Connect():
        print("%s refused the connection: another client holds it, or a download runs" % name, file=sys.stderr)
        return 1
    try:
        for item in ("progress", "flashinfos", "dwlover"):
            info.StartAdvise(item)
        options = setopt(args.port, args.rate, args.directory, args.binaries.split(","), args.cpu)
        if not command.Poke("setopt", dbus.ByteArray(options)) or \
                not command.Poke("startdwl", dbus.ByteArray(port_command(args.port))):
            print("%s did not take the commands" % name, file=sys.stderr)
            return 1
        loop.run()
    except KeyboardInterrupt:
        command.Poke("stopdwl", dbus.ByteArray(port_command(args.port)))
    finally:
        root.Disconnect()
    return 0 if result["code"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
