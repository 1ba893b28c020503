"""The automation server driven by a python3-dbus client on a private bus,
running whole jobs on ostrel-sim. Each class runs under its own
dbus-run-session (see CMakeLists.txt)."""
import os
import signal
import sqlite3
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

import dbus

from harness import (BUS_NAME, PROGRAM, SAMPLE_DIR, BusDaemon, Client, Home, Listener, Server, Sim, bus,
                     name_owned, pack, poll, read, sample_flash)

HERE = os.path.dirname(os.path.abspath(__file__))
TREE_XML = os.path.join(HERE, "..", "..", "..", "automation", "introspection", "ostrel.xml")
FLASH = 256 * 1024

# The members as described: name and argument types, in identifier order.
MEMBERS = [
    ("show", "", ""), ("hide", "", ""), ("terminate", "", ""), ("getVersion", "", "s"),
    ("setDownloadOptionsEx", "iissssiiiiiiiisbibssbii", ""), ("setDownloadOptions", "iissssiiiiiiiis", ""),
    ("setIntExtOption", "isi", ""), ("setStrExtOption", "iss", ""), ("start", "i", ""), ("stop", "i", ""),
    ("isBootOk", "i", "i"), ("isDownloadOver", "i", "i"), ("getFlashName", "i", "s"), ("getFlashId", "i", "i"),
    ("getFlashSize", "i", "i"), ("getRamSize", "i", "i"), ("getProgress", "i", "i"), ("getErrorCode", "i", "i"),
    ("getErrorMsg", "i", "s"), ("translateErrCode", "i", "s"), ("hasIntOption", "is", "i"),
    ("getIntOption", "is", "i"), ("hasStrOption", "is", "i"), ("getStrOption", "is", "s"),
    ("defineStartPlugin", "is", "i"), ("startWaitingDownload", "i", ""), ("setResetDelay", "ii", ""),
    ("getPackageIntOptions", "s", "s"), ("getPackageStrOptions", "s", "s"), ("scanPackage", "s", "s"),
    ("scanQpb", "s", "s"), ("isThereMsg", "i", "i"), ("fetchMsg", "i", "s"), ("makePersistent", "", ""),
]
SET_OPTIONS_EX = 5
SET_OPTIONS = 6
SIGNALS = [("JobStarted", [("port", "i")]),
           ("JobProgress", [("port", "i"), ("percent", "i"), ("bytes", "x")]),
           ("JobEnded", [("port", "i"), ("code", "i"), ("resultLine", "s")])]
ACCESS_DENIED = "org.freedesktop.DBus.Error.AccessDenied"


def options(port, directory, binaries, cpu_type=3, extended=True):
    """setDownloadOptions(Ex) arguments: flash download, erase objects."""
    common = [dbus.Int32(port), dbus.Int32(115200), directory, binaries, "", "", dbus.Int32(1), dbus.Int32(0),
              dbus.Int32(0), dbus.Int32(0), dbus.Int32(0), dbus.Int32(0), dbus.Int32(cpu_type), dbus.Int32(0), ""]
    if not extended:
        return common
    return common + [False, dbus.Int32(0), False, "", "", False, dbus.Int32(0), dbus.Int32(0)]


def signals(xml, name="ostrel.IOstrel"):
    """The signals of an interface: [(signal, [(arg name, type)])]."""
    for interface in ET.fromstring(xml).iter("interface"):
        if interface.get("name") == name:
            return [(sig.get("name"), [(a.get("name"), a.get("type")) for a in sig.iter("arg")])
                    for sig in interface.iter("signal")]
    return None


def interfaces(xml):
    """Interface name -> list of (method, [(arg name, type, direction)])."""
    found = {}
    for interface in ET.fromstring(xml).iter("interface"):
        found[interface.get("name")] = [
            (m.get("name"), [(a.get("name"), a.get("type"), a.get("direction")) for a in m.iter("arg")])
            for m in interface.iter("method")]
    return found


class Case(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.close)

    def sim(self, modules, **kw):
        sim = Sim(self.home.out, modules, **kw)
        self.addCleanup(sim.close)
        return sim

    def server(self, args=("-Embedding",), **kw):
        server = Server(self.home, args, **kw)
        self.addCleanup(server.close)
        return server

    def client(self, kind=Client):
        client = kind()
        self.addCleanup(client.close)
        return client

    def slow_job(self, o, port):
        """A download on `port` that is under way when this returns."""
        o.setDownloadOptionsEx(*options(port, SAMPLE_DIR, "sample.qpb|"))
        o.start(port)
        poll(lambda: o.getProgress(port) > 0, "the download under way on COM%d" % port)

    def flash(self, module):
        return read(os.path.join(self.home.out, "module%d.flash.bin" % module))


class IntrospectionTest(Case):
    def test_the_tree_file_holds_the_described_members_and_matches_the_server(self):
        with open(TREE_XML) as f:
            tree = interfaces(f.read())
        members = tree["ostrel.IOstrel"]
        self.assertEqual([m[0] for m in members], [m[0] for m in MEMBERS] + ["Invoke"])
        for (name, args), (_, ins, out) in zip(members, MEMBERS):
            self.assertEqual("".join(t for _, t, d in args if d == "in"), ins, name)
            self.assertEqual("".join(t for _, t, d in args if d == "out"), out, name)
        self.assertEqual(members[-1][1], [("memberId", "i", "in"), ("args", "av", "in"), ("result", "v", "out")])
        with open(TREE_XML) as f:
            self.assertEqual(signals(f.read()), SIGNALS)

        self.server()
        client = self.client()
        live_xml = client.proxy.Introspect(dbus_interface="org.freedesktop.DBus.Introspectable")
        live = interfaces(live_xml)
        self.assertEqual(live["ostrel.IOstrel"], members)
        self.assertEqual(signals(live_xml), SIGNALS)
        root = interfaces(client.bus.get_object(BUS_NAME, "/").Introspect(
            dbus_interface="org.freedesktop.DBus.Introspectable"))
        self.assertEqual(root["ostrel.Application"], tree["ostrel.Application"])


class JobsTest(Case):
    def test_both_option_setters_through_named_members_and_invoke_download_the_sample(self):
        sim = self.sim([[]] * 4)
        self.home.map_ports(sim.urls, first=7)
        self.server()
        first, second = self.client(), self.client()
        for port in (7, 8, 9, 10):
            self.assertEqual(first.ostrel.getErrorCode(port), -1)
        first.ostrel.setDownloadOptionsEx(*options(7, SAMPLE_DIR, "sample.qpb|"))
        second.invoke(SET_OPTIONS_EX, *options(8, SAMPLE_DIR, "sample.qpb|"))
        first.ostrel.setDownloadOptions(*options(9, SAMPLE_DIR, "sample.qpb|", extended=False))
        second.invoke(SET_OPTIONS, *options(10, SAMPLE_DIR, "sample.qpb|", extended=False))
        # Two clients drive their ports at once.
        for client, ports in ((first, (7, 9)), (second, (8, 10))):
            for port in ports:
                client.ostrel.start(port)
        for port in (7, 8, 9, 10):
            self.assertEqual(first.ostrel.getErrorCode(port), -1, "running")
        for port in (7, 8, 9, 10):
            poll(lambda: first.ostrel.isDownloadOver(port) == 1, "the end on COM%d" % port)
            self.assertEqual(first.ostrel.getErrorCode(port), 0, first.ostrel.getErrorMsg(port))
            self.assertIn("[ERR 000000@%02X] Process successful (" % port, first.ostrel.getErrorMsg(port))
        sim.close()
        for module in range(4):
            self.assertEqual(self.flash(module), sample_flash(), "module %d" % module)

    def test_a_waiting_job_shows_its_target_variables_and_messages_until_stopped(self):
        sim = self.sim([[]])
        self.home.map_ports(sim.urls, first=3)
        remote = pack(self.home, "remote.qpk",
                      'corvane package[1.0] named "remote" version "2.1"\n'
                      "SHAREDVARS { integer COUNT; string LABEL; integer ZERO; }\n"
                      '{ call runtimeMessage("label ", LABEL); call runtimeMessage("count ", COUNT);\n'
                      '  file: "sample.qpb"; }\n',
                      os.path.join(SAMPLE_DIR, "sample.qpb"))
        self.server()
        client = self.client()
        o = client.ostrel
        self.assertEqual(o.getPackageIntOptions(remote), "COUNT ZERO")
        self.assertEqual(o.getPackageStrOptions(remote), "LABEL")
        self.assertEqual(o.scanPackage(remote), 'Package "remote"\nVersion "2.1"')
        qpb = os.path.join(SAMPLE_DIR, "sample.qpb")
        self.assertEqual(o.scanQpb(qpb), qpb + " origin 00010000 size 65664 (65536) target n/a")

        o.setDownloadOptionsEx(*options(3, self.home.path, "remote.qpk|"))
        o.setIntExtOption(3, "COUNT", 42)
        o.setStrExtOption(3, "LABEL", "line 3")
        o.startWaitingDownload(3)
        self.assertEqual(o.defineStartPlugin(3, "/nonexistent/plugin.plg"), 0, "the port is busy")
        poll(lambda: o.isThereMsg(3) == 1, "the first message")
        self.assertEqual(o.fetchMsg(3), "label line 3")
        self.assertEqual(poll(lambda: o.fetchMsg(3), "the second message"), "count 42")
        poll(lambda: o.getProgress(3) == 100, "the end of the download")
        self.assertEqual(o.isDownloadOver(3), 0, "a waiting job keeps its port")
        self.assertEqual((o.isBootOk(3), o.getFlashName(3), o.getFlashSize(3)), (1, "SIMFLASH 32MBIT", FLASH))
        self.assertGreater(o.getRamSize(3), 0)
        self.assertEqual((o.hasIntOption(3, "COUNT"), o.getIntOption(3, "COUNT")), (1, 42))
        self.assertEqual((o.hasStrOption(3, "LABEL"), o.getStrOption(3, "LABEL")), (1, "line 3"))
        self.assertEqual((o.hasIntOption(3, "MISSING"), o.getIntOption(3, "MISSING")), (0, -1))
        self.assertEqual((o.isThereMsg(3), o.fetchMsg(3)), (0, ""))
        # A start on the busy port is refused and leaves the job alone.
        o.start(3)
        self.assertEqual((o.getErrorCode(3), o.getErrorMsg(3)), (2, "Aborted"))
        self.assertEqual(o.isDownloadOver(3), 0)
        o.stop(255)
        self.assertEqual(o.isDownloadOver(3), 1)
        self.assertRegex(o.getErrorMsg(3), r"^\[ERR [0-9A-F]{6}@03\] ")
        self.assertEqual(o.getFlashName(3), "Unknown")

    def test_cpu_types_pick_the_family_of_the_table(self):
        sim = self.sim([[]], family="1")
        self.home.map_ports(sim.urls)
        self.server()
        o = self.client().ostrel
        # 1 and 3 are family 1, the module's; 12 and more detect it.
        for cpu_type in (3, 1, 12, 2 ** 31 - 1):
            o.setDownloadOptionsEx(*options(1, SAMPLE_DIR, "sample.qpb|", cpu_type=cpu_type))
            o.start(1)
            poll(lambda: o.isDownloadOver(1) == 1, "the end of uCpuType %d" % cpu_type)
            self.assertEqual(o.getErrorCode(1), 0, "uCpuType %d: %s" % (cpu_type, o.getErrorMsg(1)))


class RobustnessTest(Case):
    def test_unknown_ports_get_the_listed_answers(self):
        self.server()
        client = self.client()
        o = client.ostrel
        missing = os.path.join(self.home.path, "missing.qpk")
        for port in (0, -1, 99, 255, 2 ** 31 - 1, -2 ** 31):
            answers = (o.isBootOk(port), o.isDownloadOver(port), o.getFlashName(port), o.getFlashId(port),
                       o.getFlashSize(port), o.getRamSize(port), o.getProgress(port), o.getErrorCode(port),
                       o.getErrorMsg(port), o.hasIntOption(port, "X"), o.getIntOption(port, "X"),
                       o.hasStrOption(port, "X"), o.getStrOption(port, "X"), o.isThereMsg(port), o.fetchMsg(port))
            self.assertEqual(answers, (0, 1, "Unknown", 0, 0, 0, 0, -1, "", 0, -1, 0, "", 0, ""), port)
            o.stop(port)
            o.setIntExtOption(port, "X", 1)
            o.setResetDelay(port, -5)
        for text in ("", "!ERROR!", "Unknown", missing):
            self.assertEqual(o.getPackageIntOptions(text), "!ERROR!")
            self.assertEqual(o.getPackageStrOptions(text), "!ERROR!")
            self.assertEqual(o.scanPackage(text), "Cannot read package contents")
            self.assertEqual(o.scanQpb(text), "!ERROR!")
        self.assertEqual(o.translateErrCode(0), "Process successful")
        self.assertEqual(o.translateErrCode(-77777), "Unknown exit code -77777")
        self.assertEqual(client.invoke(20, dbus.Int32(-77777)), "Unknown exit code -77777")
        self.assertEqual(client.invoke(4), o.getVersion())
        self.assertEqual(client.invoke(34), "", "no result: an empty string")
        # A start on a port outside any map ends at once with a result.
        o.setDownloadOptions(*options(0, SAMPLE_DIR, "sample.qpb|", extended=False))
        o.start(0)
        poll(lambda: o.isDownloadOver(0) == 1, "the end on COM0")
        self.assertNotIn(o.getErrorCode(0), (-1, 0))

    def test_wrong_calls_are_errors_and_the_server_goes_on(self):
        self.server()
        client = self.client()
        bad_invokes = [(0,), (35,), (-1,), (20,), (20, "text"), (20, dbus.Int32(1), dbus.Int32(2)),
                       (13, dbus.Double(1.5)), (13, dbus.Int64(2 ** 40)), (30, dbus.Int32(3)),
                       (SET_OPTIONS, *options(1, "d", "b|", extended=True))]
        for args in bad_invokes:
            with self.assertRaises(dbus.DBusException) as raised:
                client.invoke(*args)
            self.assertEqual(raised.exception.get_dbus_name(), "ostrel.Error.BadDispatch", args)
        # Integers of other widths and booleans convert as a dispatch call does.
        self.assertEqual(client.invoke(12, dbus.UInt16(4)), 1)
        self.assertEqual(client.invoke(12, dbus.Boolean(True)), 1)
        raw = client.bus.get_object(BUS_NAME, client.path)
        for member, signature, args in (("getErrorCode", "s", ["x"]), ("getErrorCode", "", []),
                                        ("setDownloadOptions", "i", [1]), ("noSuchMember", "", [])):
            with self.assertRaises(dbus.DBusException):
                raw.get_dbus_method(member, "ostrel.IOstrel")(*args, signature=signature)
        with self.assertRaises(dbus.DBusException) as raised:
            client.bus.get_object(BUS_NAME, "/objects/999").getVersion(dbus_interface="ostrel.IOstrel")
        self.assertEqual(raised.exception.get_dbus_name(), "org.freedesktop.DBus.Error.UnknownObject")
        with self.assertRaises(dbus.DBusException):
            client.app.Release("/objects/999")
        self.assertEqual(client.ostrel.getErrorCode(1), -1, "still serving")

    def test_an_option_that_clashes_with_a_job_variable_fails_that_job_alone(self):
        sim = self.sim([["--slow-flash", "4:25"], [], []])
        self.home.map_ports(sim.urls)
        server = self.server()
        o = self.client().ostrel
        self.slow_job(o, 1)
        o.setDownloadOptions(*options(2, SAMPLE_DIR, "sample.qpb|", extended=False))
        # The options stay in the port's record: the clash of the later
        # option comes first among the job variables.
        for set_option, name, value in ((o.setIntExtOption, "STR_WORKING_DIR", dbus.Int32(3)),
                                        (o.setStrExtOption, "ERROR_LINE", "x")):
            set_option(2, name, value)
            o.start(2)
            poll(lambda: o.isDownloadOver(2) == 1, "the end on COM2")
            self.assertEqual(o.getErrorCode(2), 153, name)
            self.assertRegex(o.getErrorMsg(2), r"^\[ERR 000099@02\] Package error: name already used \(.* / %s "
                             r"already exists\)$" % name)
        # The clashes never reached the module, and the other port's job goes on.
        o.setDownloadOptions(*options(3, SAMPLE_DIR, "sample.qpb|", extended=False))
        o.start(3)
        poll(lambda: o.isDownloadOver(3) == 1, "the end on COM3")
        self.assertEqual(o.getErrorCode(3), 0, o.getErrorMsg(3))
        poll(lambda: o.isDownloadOver(1) == 1, "the end on COM1")
        self.assertEqual(o.getErrorCode(1), 0, o.getErrorMsg(1))
        self.assertTrue(server.running())
        sim.close()
        self.assertEqual((self.flash(0), self.flash(2)), (sample_flash(), sample_flash()))
        untouched = os.path.join(self.home.out, "module1.flash.bin")
        self.assertTrue(not os.path.exists(untouched) or read(untouched) == b"\xff" * FLASH)

    def test_an_object_answers_its_creator_alone(self):
        sim = self.sim([["--slow-flash", "4:25"]])
        self.home.map_ports(sim.urls)
        server = self.server()
        owner, other = self.client(), self.client()
        self.slow_job(owner.ostrel, 1)
        foreign = dbus.Interface(other.bus.get_object(BUS_NAME, owner.path), "ostrel.IOstrel")
        calls = [("stop", (1,)), ("setDownloadOptions", options(1, "/", "x.bin|", extended=False)),
                 ("makePersistent", ()), ("terminate", ()), ("getVersion", ()), ("getErrorMsg", (1,)),
                 ("Invoke", (dbus.Int32(10), dbus.Array([dbus.Int32(1)], signature="v"))),
                 ("Invoke", (dbus.Int32(3), dbus.Array([], signature="v")))]
        for member, args in calls:
            with self.assertRaises(dbus.DBusException) as raised:
                getattr(foreign, member)(*args)
            self.assertEqual(raised.exception.get_dbus_name(), ACCESS_DENIED, member)
        self.assertEqual(other.ostrel.isDownloadOver(1), 0, "the other's own object still answers")
        poll(lambda: owner.ostrel.isDownloadOver(1) == 1, "the end of the owner's job")
        self.assertEqual(owner.ostrel.getErrorCode(1), 0, owner.ostrel.getErrorMsg(1))
        owner.release()
        self.assertTrue(server.running(), "the other client's object keeps it")
        other.release()
        self.assertEqual(server.wait(), 0)

    def test_a_hundred_objects_come_and_go(self):
        server = self.server()
        holder = self.client()
        other = self.client()
        for _ in range(100):
            path = other.app.CreateObject()
            self.assertEqual(other.bus.get_object(BUS_NAME, path).isDownloadOver(
                1, dbus_interface="ostrel.IOstrel"), 1)
            other.app.Release(path)
        self.assertTrue(server.running())
        # Only the creator releases an object.
        with self.assertRaises(dbus.DBusException):
            other.app.Release(holder.path)
        self.assertEqual(holder.ostrel.getErrorCode(1), -1)


class LifeTest(Case):
    def test_the_last_release_ends_the_program_unless_made_persistent(self):
        server = self.server()
        first, second = self.client(), self.client()
        first.release()
        self.assertEqual(second.ostrel.getErrorCode(1), -1, "one client left")
        second.release()
        self.assertEqual(server.wait(), 0)

        server = self.server()
        client = self.client()
        client.ostrel.makePersistent()
        client.release()
        client.close()
        again = self.client()
        self.assertTrue(server.running())
        self.assertEqual(again.ostrel.getErrorCode(1), -1)
        again.ostrel.terminate()
        self.assertEqual(server.wait(), 0)

    def test_terminate_and_a_vanished_client_end_a_running_download_with_its_result(self):
        sim = self.sim([["--slow-flash", "4:25"]] * 2)
        self.home.map_ports(sim.urls)
        for port, end in ((1, "terminate"), (2, "vanish")):
            server = self.server()
            client = self.client()
            o = client.ostrel
            o.setDownloadOptionsEx(*options(port, SAMPLE_DIR, "sample.qpb|"))
            o.start(port)
            poll(lambda: o.getProgress(port) > 0, "the download under way on COM%d" % port)
            if end == "terminate":
                o.terminate()
            else:
                client.close()
            self.assertEqual(server.wait(), 0, end)
            self.assertRegex(server.errors(), r"\[ERR [0-9A-F]{4}01@0%d\] Process was aborted by user" % port, end)
        self.assertFalse(os.path.exists(self.home.file("Ostrel.ini")), "automation mode never saves")

    def test_a_signal_ends_the_server_as_terminate_does(self):
        sim = self.sim([["--slow-flash", "4:25"]] * 2)
        self.home.map_ports(sim.urls)
        for port, number, status in ((1, signal.SIGTERM, 143), (2, signal.SIGINT, 130)):
            server = self.server()
            client = self.client()
            self.slow_job(client.ostrel, port)
            server.process.send_signal(number)
            self.assertEqual(server.wait(), status, number)
            self.assertRegex(server.errors(), r"\[ERR [0-9A-F]{4}01@0%d\] Process was aborted by user" % port)
            poll(lambda: not name_owned(client.bus), "the name given back")

    def test_the_loss_of_the_bus_ends_the_server_as_terminate_does(self):
        sim = self.sim([["--slow-flash", "4:25"]])
        self.home.map_ports(sim.urls)
        daemon = BusDaemon()
        self.addCleanup(daemon.close)
        server = self.server(bus_address=daemon.address)
        client = self.client(lambda: Client(dbus.bus.BusConnection(daemon.address)))
        self.slow_job(client.ostrel, 1)
        daemon.close()
        self.assertEqual(server.wait(), 1)
        self.assertIn("lost its session bus connection", server.errors())
        self.assertRegex(server.errors(), r"\[ERR [0-9A-F]{4}01@01\] Process was aborted by user")

    def test_registration_and_activation_through_the_service_file(self):
        service = os.path.join(self.home.path, "data", "dbus-1", "services", "ostrel.application.service")
        self.assertEqual(self.server(["-regserver"]).wait(), 0)
        with open(service) as f:
            self.assertEqual(f.read(), "[D-BUS Service]\nName=ostrel.application\nExec=%s -Embedding\n"
                             % os.path.realpath(PROGRAM))
        # A bus started with this data directory starts the server itself.
        client = ("import dbus; b = dbus.SessionBus(); a = dbus.Interface(b.get_object('%s', '/'), "
                  "'ostrel.Application'); p = a.CreateObject(); "
                  "print(b.get_object('%s', p).getErrorCode(5, dbus_interface='ostrel.IOstrel')); a.Release(p)"
                  % (BUS_NAME, BUS_NAME))
        run = subprocess.run(["dbus-run-session", "--", "/usr/bin/python3", "-c", client], env=self.home.env,
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.stdout, "-1\n", run.stderr)
        self.assertEqual(self.server(["-unregserver"]).wait(), 0)
        self.assertFalse(os.path.exists(service))

    def test_a_second_server_says_why_it_cannot_serve(self):
        self.server()
        self.client()
        second = self.server()
        self.assertEqual(second.wait(), 1)
        self.assertIn("ostrel.application is taken", second.errors())


class EventsTest(Case):
    def test_each_client_hears_of_its_own_jobs_alone(self):
        sim = self.sim([["--slow-flash", "4:25"], [], []])
        self.home.map_ports(sim.urls)
        self.server()
        mine, theirs = self.client(Listener), self.client(Listener)
        for client, port in ((mine, 1), (theirs, 2)):
            client.ostrel.setDownloadOptionsEx(*options(port, SAMPLE_DIR, "sample.qpb|"))
        mine.ostrel.start(1)
        theirs.ostrel.start(2)
        # A refused start (busy port) is its caller's, and the job stays mine.
        theirs.ostrel.start(1)
        mine.hear_until(lambda: mine.signals("JobEnded"), "the end of my job")
        theirs.hear_until(lambda: len(theirs.signals("JobEnded")) == 2, "the ends of their starts")

        path = str(mine.path)
        self.assertEqual(mine.signals("JobStarted"), [("JobStarted", path, 1)])
        progress = mine.signals("JobProgress")
        self.assertGreater(len(progress), 1)
        self.assertEqual({h[1:3] for h in progress}, {(path, 1)})
        self.assertEqual([h[4] for h in progress], sorted(h[4] for h in progress), "bytes never go back")
        self.assertGreater(progress[-1][4], 0, "bytes sent")
        self.assertEqual(mine.signals("JobEnded"), [("JobEnded", path, 1, 0, mine.ostrel.getErrorMsg(1))])
        self.assertRegex(mine.signals("JobEnded")[0][4], r"^\[ERR 000000@01\] Process successful")
        self.assertEqual([h[0] for h in mine.heard], ["JobStarted"] + ["JobProgress"] * len(progress) + ["JobEnded"])

        self.assertEqual({h[1] for h in theirs.heard}, {str(theirs.path)})
        self.assertEqual({h[2] for h in theirs.heard}, {1, 2})
        self.assertIn(("JobEnded", str(theirs.path), 1, 2, "Aborted"), theirs.heard)
        self.assertEqual([h[3] for h in theirs.signals("JobEnded") if h[2] == 2], [0])

    def test_every_object_of_a_client_signals_and_a_stop_is_heard_as_an_end(self):
        sim = self.sim([["--slow-flash", "4:25"]])
        self.home.map_ports(sim.urls)
        self.server()
        client = self.client(Listener)
        second = client.app.CreateObject()
        self.slow_job(client.ostrel, 1)
        client.ostrel.stop(1)
        client.hear_until(lambda: len(client.signals("JobEnded")) == 2, "the end from both objects")
        ends = client.signals("JobEnded")
        self.assertEqual({h[1] for h in ends}, {str(client.path), str(second)})
        self.assertEqual({h[3] for h in ends}, {1})


class StationTest(Case):
    def test_a_station_server_waits_for_each_module_to_leave_and_journals_it(self):
        """With -Station, a client's job is over once its module is flashed
        but keeps the module until it leaves: on a line with DSR until DSR
        drops, on one without until the client starts that port again, which
        ends the waiting job with its result and flashes the next module."""
        for dsr in (True, False):
            with self.subTest(dsr=dsr):
                self.home = Home()
                self.addCleanup(self.home.close)
                sim = self.sim([[]], extra=["--swap", "300"] + ([] if dsr else ["--no-dsr"]))
                self.home.map_ports(sim.urls)
                server = self.server(("-Embedding", "-Station", "0"))
                client = self.client(Listener)
                client.ostrel.setDownloadOptionsEx(*options(1, SAMPLE_DIR, "sample.qpb|"))
                ends = lambda: [e[3] for e in client.signals("JobEnded")]
                client.ostrel.start(1)
                poll(lambda: client.ostrel.isDownloadOver(1) == 1, "the first module flashed")
                if dsr:
                    client.hear_until(ends, "the end once the module left")
                client.ostrel.start(1)
                client.hear_until(lambda: ends() == [0], "the first job's end")
                poll(lambda: client.ostrel.isDownloadOver(1) == 1, "the second module flashed")
                # A stop while the module waits to be taken out keeps its result.
                client.ostrel.stop(1)
                client.hear_until(lambda: len(ends()) == 2, "the second job's end")
                self.assertEqual(ends(), [0, 0])
                self.assertEqual([h[0] for h in client.heard if h[0] != "JobProgress"],
                                 ["JobStarted", "JobEnded"] * 2)
                sim.close()
                for k in (0, 1):
                    self.assertEqual(read(os.path.join(self.home.out, "module0-%d.flash.bin" % k)), sample_flash())
                server.close()
                with sqlite3.connect(self.home.file("journal.sqlite")) as journal:
                    rows = journal.execute("SELECT origin, station_index, code FROM jobs ORDER BY id").fetchall()
                self.assertEqual(rows, [("automation", 1, 0), ("automation", 2, 0)])


class ExampleTest(Case):
    def test_the_example_client_downloads_and_prints_the_result(self):
        sim = self.sim([[]])
        self.home.map_ports(sim.urls, first=7)
        server = self.server()
        poll(lambda: name_owned(bus()), "the automation server on the bus")
        example = os.path.join(HERE, "..", "..", "..", "examples", "download.py")
        run = subprocess.run(["/usr/bin/python3", example, "7", SAMPLE_DIR, "sample.qpb", "3"],
                             capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("[ERR 000000@07] Process successful", run.stdout)
        self.assertEqual(server.wait(), 0, "the example's release was the last")
        sim.close()
        self.assertEqual(self.flash(0), sample_flash())


class VigilTest(Case):
    def test_the_tool_is_detached_for_a_download_on_its_port_and_attached_after(self):
        sim = self.sim([[]] * 2)
        self.home.map_ports(sim.urls)
        self.home.write("Ostrel.ini", "[General]\nVigil awareness=1\n")
        log = self.home.file("vigil.log")
        tool = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "vigil_standin.py"), "com2", log])
        self.addCleanup(lambda: (tool.kill(), tool.wait()))
        poll(lambda: bus().name_has_owner("tobrin.vigil"), "the stand-in on the bus")
        self.server()
        o = self.client().ostrel

        def calls():
            return open(log).read().split() if os.path.exists(log) else []

        # A download on another port leaves the tool alone.
        o.setDownloadOptionsEx(*options(1, SAMPLE_DIR, "sample.qpb|"))
        o.start(1)
        poll(lambda: o.isDownloadOver(1) == 1, "the end on COM1")
        self.assertEqual(calls(), ["port"])

        o.setDownloadOptionsEx(*options(2, SAMPLE_DIR, "sample.qpb|"))
        o.startWaitingDownload(2)
        self.assertEqual(calls(), ["port", "port", "connected", "disconnect"], "detached before the job")
        poll(lambda: o.getProgress(2) == 100, "the download on COM2")
        self.assertNotIn("connect", calls(), "not while the job holds the port")
        o.stop(2)
        self.assertEqual(calls(), ["port", "port", "connected", "disconnect", "connected", "connect"])
        self.assertEqual(o.isDownloadOver(2), 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
