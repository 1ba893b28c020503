"""What the automation tests run on: a scratch module directory, ostrel-sim,
the ostrel automation server on the private session bus of dbus-run-session,
and a python3-dbus client. Every process and file is cleaned up by close()."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

# Other bus tests import the helpers without ostrel's own files.
PROGRAM = os.environ.get("OSTREL_PROGRAM", "")
SIM = os.environ["OSTREL_SIM"]
BUILTINS = os.environ.get("OSTREL_BUILTINS", "")
SAMPLE_DIR = os.environ.get("OSTREL_SAMPLE_DIR", "")
QPF_PACK = os.environ.get("OSTREL_QPF_PACK", "")
BUS_NAME = "ostrel.application"
LIMIT = 60  # seconds: generous, only a hung program reaches it


def poll(condition, what, limit=LIMIT):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Sim:
    """ostrel-sim with boot-ROM modules (or those of `personality`) whose
    flash lands in `out`."""

    def __init__(self, out, modules, family="1", extra=(), personality=None):
        base = personality or ["--personality", "boot-rom", "--after-reset", "boot-rom", "--family", family,
                               "--builtins", BUILTINS, "--flash-size", "256K"]
        args = [SIM, *base, "--output-dir", out, *extra]
        for options in modules:
            args += ["--module", *options]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stdin=subprocess.PIPE, text=True)
        self.urls = []
        while len(self.urls) < len(modules):
            line = self.process.stdout.readline()
            if not line:
                raise AssertionError("ostrel-sim ended before listening")
            found = re.search(r"listening on (rfc2217://127\.0\.0\.1:\d+)", line)
            if found:
                self.urls.append(found.group(1))

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stdin.close()


class Home:
    """A module directory with the builtin archive and a port map."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="automation-home-")
        self.out = os.path.join(self.path, "out")
        os.mkdir(self.out)
        os.mkdir(os.path.join(self.path, "data"))
        os.symlink(BUILTINS, os.path.join(self.path, "builtins.qpf"))
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("OSTREL_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(OSTREL_HOME=self.path, XDG_DATA_HOME=os.path.join(self.path, "data"))

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, text):
        with open(self.file(name), "w") as f:
            f.write(text)

    def map_ports(self, urls, first=1):
        self.write("Ports.ini", "[Ports]\n" + "".join(
            "COM%d=%s\n" % (first + i, url) for i, url in enumerate(urls)))

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


class Server:
    """ostrel started with `args`; stderr is kept in the home directory.
    `bus_address` puts it on another bus than the session's."""

    def __init__(self, home, args=("-Embedding",), bus_address=None):
        self.errors_path = home.file("server-%d.err" % time.monotonic_ns())
        env = dict(home.env)
        if bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus_address
        with open(self.errors_path, "w") as errors:
            self.process = subprocess.Popen([PROGRAM, *args], env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=errors)

    def errors(self):
        with open(self.errors_path, errors="replace") as f:
            return f.read()

    def wait(self, limit=LIMIT):
        return self.process.wait(limit)

    def running(self):
        return self.process.poll() is None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def bus():
    return dbus.SessionBus(private=True)


def name_owned(connection):
    return connection.name_has_owner(BUS_NAME)


class BusDaemon:
    """A bus daemon of the test's own, which the test may end."""

    def __init__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                        stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stdout.close()


class Client:
    """One client connection with one automation object."""

    def __init__(self, connection=None):
        self.bus = connection or bus()
        poll(lambda: name_owned(self.bus), "the automation server on the bus")
        self.app = dbus.Interface(self.bus.get_object(BUS_NAME, "/"), "ostrel.Application")
        self.path = self.app.CreateObject()
        self.proxy = self.bus.get_object(BUS_NAME, self.path)
        self.ostrel = dbus.Interface(self.proxy, "ostrel.IOstrel")

    def invoke(self, member_id, *args):
        return self.ostrel.Invoke(dbus.Int32(member_id), dbus.Array(args, signature="v"))

    def release(self):
        self.app.Release(self.path)

    def close(self):
        self.bus.close()


class Listener(Client):
    """A client whose connection runs in a GLib loop and records every
    ostrel.IOstrel signal that reaches it, whatever its object path."""

    def __init__(self):
        connection = dbus.SessionBus(private=True, mainloop=dbus.mainloop.glib.DBusGMainLoop())
        # The loop still sees the connection after close(): its end must
        # not end the test.
        connection.set_exit_on_disconnect(False)
        super().__init__(connection)
        self.heard = []
        self.bus.add_signal_receiver(self._heard, dbus_interface="ostrel.IOstrel", member_keyword="member",
                                     path_keyword="path")

    def _heard(self, *args, member, path):
        self.heard.append((member, str(path), *[a if isinstance(a, str) else int(a) for a in args]))

    def hear_until(self, condition, what, limit=LIMIT):
        """Runs the loop until `condition()` holds."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + limit
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for " + what)
            context.iteration(False) or time.sleep(0.01)

    def signals(self, name):
        return [h for h in self.heard if h[0] == name]


def pack(home, name, control, *members):
    """A package archive with the package text `control` and member files."""
    control_path = home.file(name + ".control")
    with open(control_path, "w") as f:
        f.write(control)
    subprocess.run([QPF_PACK, home.file(name), "control=" + control_path, *members], check=True)
    return home.file(name)


def sample_flash():
    with open(os.path.join(SAMPLE_DIR, "sample.qpb"), "rb") as f:
        image = f.read()[128:]
    flash = bytearray(b"\xff" * (256 * 1024))
    flash[0x10000:0x10000 + len(image)] = image
    return bytes(flash)


def read(path):
    with open(path, "rb") as f:
        return f.read()
