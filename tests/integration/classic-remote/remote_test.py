"""The remote-control service of ostrel-classic driven by python3-dbus
clients on a private bus, while whole classic jobs run on ostrel-sim. The
service runs in classic_remote_test_host, which runs real classic jobs on the
ports of its port map. Each class runs under its own dbus-run-session (see
CMakeLists.txt)."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "automation"))
from harness import LIMIT, Sim, poll  # noqa: E402

HOST = os.environ["OSTREL_REMOTE_HOST"]
CLASSIC_PROGRAM = os.environ["OSTREL_CLASSIC"]
ROOT = os.path.join(HERE, "..", "..", "..")
TREE_XML = os.path.join(ROOT, "classic", "remote", "introspection", "ostrel-dde.xml")
EXAMPLE = os.path.join(ROOT, "examples", "classic_remote.py")
PREFIX = "ostrel.dde.ostrel"
CLASSIC = ["--personality", "classic-rom"]
FLASH_NAME = "SIMULATED FLASH 32 MBIT PART"


# --- the records, written from their description -----------------------------

def header(code, length):
    return (bytes([0xAA, 0x21]) + (length - 16).to_bytes(2, "little") + bytes(12) + bytes([code, 0]) +
            (length - 20).to_bytes(2, "little"))


def dwlover(port, code):
    return header(11, 25) + bytes([port]) + code.to_bytes(4, "little", signed=True)


def flashinfos(port, name, kb):
    return header(45, 45) + bytes([port]) + name.encode()[:20].ljust(20, b"\0") + kb.to_bytes(4, "little")


def progress_pairs(record):
    """The (port, percent) pairs of a progress record, checking its form."""
    assert len(record) == 149 and record[:20] == header(10, 149), record[:20].hex()
    count = record[20]
    assert record[21 + 2 * count:] == bytes(149 - 21 - 2 * count)
    return [(record[21 + 2 * i], record[22 + 2 * i]) for i in range(count)]


def setopt(port, directory="", binaries="", eeprom="", customization="", rate=115200, erase=(1, 0, 0, 0, 0),
           address=0, cpu=1):
    record = bytearray(header(0, 1036)) + bytearray(1016)
    record[20] = port
    record[21:25] = rate.to_bytes(4, "little")
    for at, text in ((25, directory), (225, binaries), (425, eeprom), (625, customization)):
        data = text.encode()
        record[at:at + len(data)] = data
    record[825:830] = bytes(erase)
    record[830:834] = address.to_bytes(4, "little")
    record[834:838] = cpu.to_bytes(4, "little")
    return bytes(record)


def port_command(port):
    return header(0, 21) + bytes([port])


def pattern(size, seed=1):
    return bytes((seed + i * 13 + (i >> 9)) & 0xFF for i in range(size))


def qpb(payload_size, address, version=0x102):
    """A compressed-binary header (the data are not looked at by the checks)."""
    head = bytearray(128)
    head[0:2] = b"QX"
    head[2:4] = version.to_bytes(2, "little")
    head[4:8] = payload_size.to_bytes(4, "little")
    head[32:36] = address.to_bytes(4, "little")
    return bytes(head) + bytes(16)


# --- the pieces a test runs --------------------------------------------------

class Home:
    """A module directory: the RAM downloader stand-ins, the port map; the
    job files below it."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="classic-remote-")
        self.files = self.sub("files")
        self.out = self.sub("out")
        for cpu in (1, 2, 3):
            self.write(os.path.join(self.path, "dwlcpu%d.bin" % cpu), b"classic RAM downloader stand-in %d" % cpu)

    def sub(self, name):
        path = os.path.join(self.path, name)
        os.mkdir(path)
        return path

    def write(self, path, data):
        with open(path, "wb") as f:
            f.write(data)

    def file(self, name, data):
        self.write(os.path.join(self.files, name), data)

    def map_ports(self, urls):
        self.write(os.path.join(self.path, "Ports.ini"),
                   ("[Ports]\n" + "".join("COM%d=%s\n" % (i + 1, url) for i, url in enumerate(urls))).encode())

    def flash(self, module):
        with open(os.path.join(self.out, "module%d.flash.bin" % module), "rb") as f:
            return f.read()

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


class Host:
    """classic_remote_test_host in `home`; its bus name is its first line.
    With `hold`, it waits for release() before it starts (its pid is known
    before it takes its name)."""

    def __init__(self, home, env=None, hold=False):
        self.errors_path = os.path.join(home.path, "host-%d.err" % time.monotonic_ns())
        environment = dict(os.environ, OSTREL_HOME=home.path, **(env or {}))
        command = [HOST, "--programs", home.path, "--progress-ms", "100"]
        if hold:
            command = ["sh", "-c", 'read go; exec "$0" "$@"', *command]
        with open(self.errors_path, "w") as errors:
            self.process = subprocess.Popen(command, env=environment, stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, stderr=errors, text=True)
        self.name = None if hold else self.process.stdout.readline().strip()

    def release(self):
        self.process.stdin.write("go\n")
        self.process.stdin.flush()
        self.name = self.process.stdout.readline().strip()

    def errors(self):
        with open(self.errors_path, errors="replace") as f:
            return f.read()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(LIMIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()


class ServingProgram(Host):
    """ostrel-classic -Console -Serve in `home`, without a display, with the
    test time limits widened; its name is found on the bus."""

    def __init__(self, home, connection):
        self.errors_path = os.path.join(home.path, "serve-%d.err" % time.monotonic_ns())
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        environment.update(OSTREL_HOME=home.path, OSTREL_TIMEOUT_SCALE="5")
        with open(self.errors_path, "w") as errors:
            self.process = subprocess.Popen([CLASSIC_PROGRAM, "-Console", "-Serve"], env=environment,
                                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors, text=True)
        self.name = PREFIX + str(self.process.pid)
        poll(lambda: connection.name_has_owner(self.name), "ostrel-classic's service on the bus")


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


class Client:
    """A client connection with the three objects and the advises it got."""

    def __init__(self, name):
        self.bus = dbus.SessionBus(private=True, mainloop=dbus.mainloop.glib.DBusGMainLoop())
        # Closing it must not end the test program when the main loop runs.
        self.bus.set_exit_on_disconnect(False)
        self.root = dbus.Interface(self.bus.get_object(name, "/"), "ostrel.Dde")
        self.command = dbus.Interface(self.bus.get_object(name, "/command"), "ostrel.Dde.Command")
        self.info = dbus.Interface(self.bus.get_object(name, "/info"), "ostrel.Dde.Info")
        self.advised = []
        self.bus.add_signal_receiver(self.on_advise, "Advise", "ostrel.Dde.Info", name, "/info",
                                     byte_arrays=True)

    def on_advise(self, item, record):
        self.advised.append((str(item), bytes(record)))

    def connect(self, items=("progress", "dwlover", "flashinfos")):
        accepted = bool(self.root.Connect())
        for item in items:
            self.info.StartAdvise(item)
        return accepted

    def poke(self, item, record):
        return bool(self.command.Poke(item, dbus.ByteArray(record)))

    def request(self, item):
        return bytes(self.info.Request(item, byte_arrays=True))

    def records(self, item):
        pump()
        return [record for name, record in self.advised if name == item]

    def wait_for(self, item, record):
        poll(lambda: record in self.records(item), "%s %s; got %s" % (item, record.hex(), self.records(item)))

    def close(self):
        self.bus.close()


class Case(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.close)

    def host(self, **kw):
        host = Host(self.home, **kw)
        self.addCleanup(host.close)
        return host

    def client(self, name):
        client = Client(name)
        self.addCleanup(client.close)
        return client

    def serving(self):
        """ostrel-classic -Console -Serve, and a connection that watches it."""
        watcher = dbus.SessionBus(private=True)
        self.addCleanup(watcher.close)
        program = ServingProgram(self.home, watcher)
        self.addCleanup(program.close)
        return program, watcher

    def sim(self, modules, extra=()):
        sim = Sim(self.home.out, modules, personality=CLASSIC, extra=extra)
        self.addCleanup(sim.close)
        self.home.map_ports(sim.urls)
        return sim


# --- the cases ---------------------------------------------------------------

class ClientTest(Case):
    def test_one_client_at_a_time_and_only_it_may_poke_or_disconnect(self):
        host = self.host()
        first, second = self.client(host.name), self.client(host.name)
        self.assertFalse(first.poke("setopt", setopt(1)))  # not connected
        self.assertTrue(first.connect())
        self.assertFalse(second.connect())
        self.assertFalse(second.poke("setopt", setopt(1)))
        second.root.Disconnect()  # not its connection: no effect
        self.assertTrue(first.poke("setopt", setopt(1)))
        first.root.Disconnect()
        self.assertTrue(second.connect())

    def test_pokes_of_unknown_items_or_short_records_are_left_unprocessed(self):
        client = self.client(self.host().name)
        self.assertTrue(client.connect())
        for item, record, acknowledged in (
                ("setopt", setopt(1), True), ("setopt", setopt(1)[:1035], False),
                ("startdwl", port_command(9)[:20], False), ("stopdwl", port_command(9), True),
                ("progress", setopt(1), False), ("SETOPT", setopt(1), False), ("", b"", False)):
            self.assertEqual(client.poke(item, record), acknowledged, item)

    def test_requests_give_the_current_records_and_advise_is_accepted_for_any_item(self):
        client = self.client(self.host().name)
        self.assertEqual(client.request("dwlover"), header(11, 25) + bytes(5))
        self.assertEqual(client.request("progress"), header(10, 149) + bytes(129))
        self.assertEqual(client.request("flashinfos"), header(45, 45) + bytes(25))
        self.assertEqual(client.request("setopt"), b"")
        for item in ("progress", "anything", ""):
            self.assertTrue(client.info.StartAdvise(item))
            self.assertTrue(client.info.StopAdvise(item))

    def test_a_client_that_leaves_the_bus_is_disconnected(self):
        host = self.host()
        leaving = Client(host.name)
        self.assertTrue(leaving.connect())
        leaving.close()
        other = self.client(host.name)
        poll(lambda: other.connect(), "the service to accept a new client")
        poll(lambda: "left the bus" in host.errors(), "the disconnection line")

    def test_wrong_calls_get_bus_errors(self):
        host = self.host()
        client = self.client(host.name)
        for path, interface, signature, args, error in (
                ("/command", "ostrel.Dde.Command", "s", ["setopt"], "InvalidArgs"),
                ("/", "ostrel.Dde", "say", ["setopt", b""], "UnknownMethod"),
                ("/info", "ostrel.Dde", "", [], "UnknownMethod")):
            with self.assertRaises(dbus.exceptions.DBusException) as caught:
                client.bus.call_blocking(host.name, path, interface, "Poke" if args else "Connect", signature, args)
            self.assertEqual(caught.exception.get_dbus_name(), "org.freedesktop.DBus.Error." + error)

    def test_introspection_matches_the_tree_file(self):
        host = self.host()
        client = self.client(host.name)
        tree = ET.parse(TREE_XML).getroot()
        for path, interface in (("/", "ostrel.Dde"), ("/command", "ostrel.Dde.Command"),
                                ("/info", "ostrel.Dde.Info")):
            served = ET.fromstring(client.bus.get_object(host.name, path).Introspect(
                dbus_interface="org.freedesktop.DBus.Introspectable"))
            mine = [i for i in served.iter("interface") if i.get("name") == interface]
            described = [i for i in tree.iter("interface") if i.get("name") == interface]
            self.assertEqual(len(mine), 1, path)
            self.assertEqual(ET.tostring(mine[0]), ET.tostring(described[0]), path)


class JobsTest(Case):
    def connected(self, setopts, starts):
        """The host and a connected client that stored `setopts` and
        started the downloads on the ports `starts`."""
        host = self.host()
        client = self.client(host.name)
        self.assertTrue(client.connect())
        for record in setopts:
            self.assertTrue(client.poke("setopt", record))
        for port in starts:
            self.assertTrue(client.poke("startdwl", port_command(port)))
        return host, client

    def test_one_port_publishes_flash_progress_and_end(self):
        # At the line's real pace the job lasts about 2 s: many progress
        # periods of 100 ms, however fast the machine.
        sim = self.sim([["--flash-name", FLASH_NAME, "--line-rate"]])
        self.home.file("fw.bin", pattern(24000))
        host, client = self.connected([setopt(1, self.home.files, "fw.bin|")], [1])
        client.wait_for("dwlover", dwlover(1, 0))
        self.assertEqual(client.records("flashinfos"), [flashinfos(1, FLASH_NAME, 4096)])
        reports = [progress_pairs(record) for record in client.records("progress")]
        self.assertTrue(reports, "no progress record while the job ran")
        self.assertTrue(all(pairs == [(1, pairs[0][1])] for pairs in reports), reports)
        self.assertEqual(client.request("dwlover"), dwlover(1, 0))
        sim.close()
        self.assertEqual(self.home.flash(0)[:24000], pattern(24000))
        # One line per remote event.
        client.root.Disconnect()
        poll(lambda: "disconnected" in host.errors(), "the disconnection line")
        events = [line for line in host.errors().splitlines() if not line.startswith("remote: COM1: ")]
        self.assertRegex("\n".join(events), r"^remote: client :[\d.]+ connected\nremote: options stored for COM1\n"
                         r"remote: start on COM1\nremote: COM1 ended \[0\]\nremote: client :[\d.]+ disconnected$")

    def test_two_ports_one_with_its_own_options_the_other_with_port_255s(self):
        sim = self.sim([[], []])
        self.home.file("own.bin", pattern(3000, 7))
        self.home.file("default.bin", pattern(5000, 9))
        _, client = self.connected([setopt(255, self.home.files, "default.bin|"),
                                    setopt(2, self.home.files, "own.bin|ignored.bin")], [1, 2])
        client.wait_for("dwlover", dwlover(1, 0))
        client.wait_for("dwlover", dwlover(2, 0))
        sim.close()
        self.assertEqual(self.home.flash(0)[:5000], pattern(5000, 9))
        self.assertEqual(self.home.flash(1)[:3000], pattern(3000, 7))

    def test_a_start_on_a_busy_port_is_refused_with_2_and_a_stop_ends_the_job(self):
        # Erasing the objects area takes the module a minute: the job still
        # runs when the second start and the stop arrive.
        self.sim([["--classic-erase-time", "60000"]])
        self.home.file("fw.bin", pattern(6000))
        host, client = self.connected([setopt(1, self.home.files, "fw.bin|", erase=(1, 1, 0, 0, 0))], [1, 1])
        client.wait_for("dwlover", dwlover(1, 2))
        self.assertTrue(client.poke("stopdwl", port_command(1)))
        client.wait_for("dwlover", dwlover(1, 1))
        self.assertIn("remote: COM1 ended [1]", host.errors())
        self.assertIn("remote: COM1: Process aborted by user", host.errors())

    def test_starts_refused_by_the_checks_are_reported_with_their_code(self):
        self.home.file("new.qpb", qpb(100, 0, version=0x103))
        self.home.file("a.qpb", qpb(1000, 0x1000))
        self.home.file("b.qpb", qpb(1000, 0x1000))
        self.home.file("c.qpb", qpb(1000, 0x1000 + 999))
        cases = ((3, "new.qpb|", 120), (4, "a.qpb|b.qpb|", 121), (5, "a.qpb|c.qpb|", 122))
        _, client = self.connected([setopt(port, self.home.files, names) for port, names, _ in cases],
                                   [port for port, _, _ in cases])
        for port, _, code in cases:
            client.wait_for("dwlover", dwlover(port, code))


class InstancesTest(Case):
    def test_two_instances_serve_under_their_own_names(self):
        first, second = self.host(), self.host()
        self.assertEqual(first.name, PREFIX + str(first.process.pid))
        self.assertEqual(second.name, PREFIX + str(second.process.pid))
        names = Client(first.name)
        self.addCleanup(names.close)
        listed = [str(n) for n in names.bus.list_names() if str(n).startswith(PREFIX)]
        self.assertEqual(sorted(listed), sorted([first.name, second.name]))
        self.assertTrue(self.client(first.name).connect())
        self.assertTrue(self.client(second.name).connect())
        # A signal ends serving: the name goes, the program exits 0.
        for host, number in ((first, signal.SIGINT), (second, signal.SIGTERM)):
            host.process.send_signal(number)
            self.assertEqual(host.process.wait(LIMIT), 0)
            self.assertFalse(names.bus.name_has_owner(host.name))

    def test_without_a_bus_or_its_name_the_program_goes_on_without_the_service(self):
        no_bus = self.host(env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.home.path, "none")})
        poll(lambda: "Problem with InitializeDDE" in no_bus.errors(), "the initialisation failure")
        self.assertIn("Fatal error in DDE initialization\nProblem with InitializeDDE\n", no_bus.errors())

        taken = self.host(hold=True)
        squatter = dbus.SessionBus(private=True)
        self.addCleanup(squatter.close)
        squatter.request_name(PREFIX + str(taken.process.pid))
        taken.release()
        poll(lambda: "Problem with RegisterServer" in taken.errors(), "the registration failure")
        self.assertIn("Fatal error in DDE initialization\nProblem with RegisterServer\n", taken.errors())
        for host in (no_bus, taken):
            self.assertIsNone(host.process.poll(), "the program ended")
            self.assertEqual(host.errors().count("Fatal error in DDE initialization"), 1)


class ServeTest(Case):
    def test_the_headless_program_runs_remote_jobs_until_a_signal(self):
        sim = self.sim([["--flash-name", FLASH_NAME]])
        self.home.file("fw.bin", pattern(6000))
        self.home.file("a.qpb", qpb(1000, 0x1000))
        program, watcher = self.serving()
        client = self.client(program.name)
        self.assertTrue(client.connect())
        self.assertTrue(client.poke("setopt", setopt(1, self.home.files, "fw.bin|")))
        self.assertTrue(client.poke("setopt", setopt(2, self.home.files, "a.qpb|a.qpb|")))
        self.assertTrue(client.poke("startdwl", port_command(2)))
        self.assertTrue(client.poke("startdwl", port_command(1)))
        client.wait_for("dwlover", dwlover(2, 121))
        client.wait_for("dwlover", dwlover(1, 0))
        self.assertEqual(client.records("flashinfos"), [flashinfos(1, FLASH_NAME, 4096)])
        client.root.Disconnect()
        sim.close()
        self.assertEqual(self.home.flash(0)[:6000], pattern(6000))

        program.process.send_signal(signal.SIGTERM)
        self.assertEqual(program.process.wait(LIMIT), 0)
        self.assertFalse(watcher.name_has_owner(program.name))
        # The view's own lines may come between: the event lines are found
        # wherever they start.
        events = re.findall(r"ostrel-classic: remote: ([^\n]*)", program.errors())
        self.assertEqual(events[1:-1], ["options stored for COM1", "options stored for COM2",
                                        "start on COM2 refused [121]", "start on COM1", "COM1 ended [0]"])
        self.assertRegex(events[0], r"^client :[\d.]+ connected$")
        self.assertRegex(events[-1], r"^client :[\d.]+ disconnected$")


class ExampleTest(Case):
    def test_the_example_client_downloads_and_prints_the_decoded_records(self):
        # At the line's real pace the job outlasts a progress period or two.
        self.sim([["--flash-name", FLASH_NAME, "--line-rate"]])
        self.home.file("fw.bin", pattern(48 * 1024))
        host, _ = self.serving()
        result = subprocess.run(["/usr/bin/python3", EXAMPLE, "--pid", str(host.process.pid), "--port", "1",
                                 "--directory", self.home.files, "--binaries", "fw.bin"],
                                capture_output=True, text=True, timeout=LIMIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("flashinfos: COM1 flash SIMULATED FLASH 32 M, 4096 KB", result.stdout)
        self.assertIn("dwlover: COM1 ended with code 0", result.stdout)
        self.assertRegex(result.stdout, r"progress: COM1 \d+%")


if __name__ == "__main__":
    group = sys.argv[1]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(globals()[group])
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
