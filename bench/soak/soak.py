#!/usr/bin/python3
"""Downloads in a row into a simulated module under line faults, with and
without verification, through one long-running ostrel automation server per
mode; counts successes, failures by code and successes whose simulated flash
differs from the file, and samples the server's file descriptors, threads
and RSS after the first download and after the last.

Run it on a private session bus (scripts/soak.sh does):

    dbus-run-session -- bench/soak/soak.py [--runs N] [--build DIR] [--output FILE] [--line-rate]

N downloads per mode (default 200), cycling through the fault kinds; the
table goes to FILE (default bench/SOAK.md) and stdout. The module computes
its check values over its flash, as a real one does. --line-rate paces the
simulated line at its baud rate."""
import argparse
import datetime
import os
import platform
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import dbus

BUS_NAME = "ostrel.application"
IMAGE_SIZE = 256 * 1024
PACKAGED_AT = 0x40000
LIMIT = 120  # seconds for one download: only a hung program reaches it
PACED_LIMIT = 600  # the same on a line paced at 115200 bit/s


def pattern(size, seed):
    return bytes(((i * 131 + seed) ^ (i >> 9)) & 0xFF for i in range(size))


def packaged(image, start, kind):
    """A version-259 file header carrying the image's CRC-32, then the image."""
    header = bytearray(128)
    header[0:2] = b"QX"
    struct.pack_into("<HI", header, 2, 259, len(image))
    struct.pack_into("<IIII", header, 24, zlib.crc32(image), 0, start, 1)
    header[40] = kind
    return bytes(header) + image


# Each fault kind: its name and the simulator options of run `i` (seeded).
def corrupt(rate, lowest=False):
    return lambda rng: ["--fault", "corrupt-rx@rate=%g" % rate] + (["--corrupt-lowest-bit"] if lowest else [])


FAULTS = [
    ("corrupted bytes 1e-5", corrupt(1e-5)),
    ("corrupted bytes 1e-4", corrupt(1e-4)),
    ("corrupted bytes 1e-3", corrupt(1e-3)),
    ("corrupted bytes 1e-4, lowest bit", corrupt(1e-4, True)),
    ("corrupted bytes to the host 1e-4", lambda rng: ["--fault", "corrupt-tx@rate=0.0001"]),
    ("dropped bytes 1e-4", lambda rng: ["--fault", "drop-rx@rate=0.0001"]),
    ("NAKs", lambda rng: ["--fault", "nak@data=%d+2" % rng.randint(1, 160), "--fault",
                          "nak@size=%d" % rng.randint(1, 160)]),
    ("CTS glitches", lambda rng: ["--fault", "cts-glitch@data=%d+20" % rng.randint(1, 140)]),
    ("module vanishing mid-stream", lambda rng: ["--fault", "dead@data=%d" % rng.randint(1, 160)]),
    ("abort at a random moment", lambda rng: []),
]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def process_figures(pid):
    fds = len(os.listdir("/proc/%d/fd" % pid))
    status = open("/proc/%d/status" % pid).read()
    threads = int(re.search(r"Threads:\s+(\d+)", status).group(1))
    rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1))
    return {"fds": fds, "threads": threads, "rss_kib": rss}


class Sim:
    def __init__(self, build, port, out, options, seed, paced):
        bin_dir = os.path.join(build, "bin")
        args = [os.path.join(bin_dir, "ostrel-sim"), "--seed", str(seed), "--port", str(port),
                "--personality", "boot-rom", "--after-reset", "boot-rom", "--family", "8",
                "--builtins", os.path.join(bin_dir, "builtins.qpf"), "--flash-size", "1M",
                "--output-dir", out, *(["--line-rate"] if paced else []), *options]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for line in self.process.stdout:
            if "listening on" in line:
                return
        raise RuntimeError("ostrel-sim did not start: " + " ".join(args))

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(30)
        self.process.stdout.close()


class Server:
    """One ostrel automation server with its own home (settings, port map)."""

    def __init__(self, build, home, verify):
        os.symlink(os.path.join(build, "bin", "builtins.qpf"), os.path.join(home, "builtins.qpf"))
        with open(os.path.join(home, "Ostrel.ini"), "w") as f:
            f.write("[Advanced]\nVerify after download=%d\n" % verify)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(OSTREL_HOME=home, XDG_DATA_HOME=home)
        self.errors = open(os.path.join(home, "server.err"), "w")
        self.process = subprocess.Popen([os.path.join(build, "bin", "ostrel"), "-Embedding"], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.errors)
        self.bus = dbus.SessionBus(private=True)
        deadline = time.monotonic() + 30
        while not self.bus.name_has_owner(BUS_NAME):
            if time.monotonic() > deadline:
                raise RuntimeError("the automation server did not come up")
            time.sleep(0.05)
        self.app = dbus.Interface(self.bus.get_object(BUS_NAME, "/"), "ostrel.Application")
        self.path = self.app.CreateObject()
        self.ostrel = dbus.Interface(self.bus.get_object(BUS_NAME, self.path), "ostrel.IOstrel")

    def download(self, directory, name, abort_after=None, limit=LIMIT):
        self.ostrel.setDownloadOptions(1, 115200, directory, name + "|", "", "", 0, 0, 0, 0, 0, 0, 0, 0, "")
        self.ostrel.start(1)
        started = time.monotonic()
        while not self.ostrel.isDownloadOver(1):
            elapsed = time.monotonic() - started
            if abort_after is not None and elapsed > abort_after:
                self.ostrel.stop(1)
                abort_after = None
            if elapsed > limit:
                raise RuntimeError("a download did not end in %d s" % limit)
            time.sleep(0.02)
        return int(self.ostrel.getErrorCode(1))

    def close(self):
        try:
            self.ostrel.terminate()
        except dbus.DBusException:
            pass
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.bus.close()
        self.errors.close()


def run_mode(build, files, runs, verify, work, paced):
    home = os.path.join(work, "home-%d" % verify)
    os.mkdir(home)
    port = free_port()
    with open(os.path.join(home, "Ports.ini"), "w") as f:
        f.write("[Ports]\nCOM1=rfc2217://127.0.0.1:%d\n" % port)
    server = Server(build, home, verify)
    rows = {name: {"runs": 0, "ok": 0, "codes": {}, "differing": 0} for name, _ in FAULTS}
    samples = {}
    try:
        for i in range(runs):
            name, options = FAULTS[i % len(FAULTS)]
            rng = random.Random(i)  # both modes meet the same faults
            file, at = [("image.bin", 0), ("image.qpb", PACKAGED_AT)][(i // len(FAULTS)) % 2]
            out = os.path.join(work, "out")
            os.makedirs(out, exist_ok=True)
            sim = Sim(build, port, out, options(rng), seed=i + 1, paced=paced)
            abort = rng.uniform(0.3, 2.5) if name.startswith("abort") else None
            try:
                code = server.download(files, file, abort, PACED_LIMIT if paced else LIMIT)
            finally:
                sim.stop()
            with open(os.path.join(out, "module0.flash.bin"), "rb") as f:
                f.seek(at)
                differs = f.read(IMAGE_SIZE) != FILES_IMAGE
            shutil.rmtree(out)
            row = rows[name]
            row["runs"] += 1
            if code == 0:
                row["ok"] += 1
                row["differing"] += differs
            else:
                row["codes"][code] = row["codes"].get(code, 0) + 1
            if i == 0:
                samples["after the first download"] = process_figures(server.process.pid)
            print("%s run %d: %s, %s -> %d%s" % ("verify" if verify else "plain", i + 1, name, file, code,
                                                  " (flash differs)" if code == 0 and differs else ""),
                  flush=True)
        samples["after the last download"] = process_figures(server.process.pid)
    finally:
        server.close()
    return rows, samples


FILES_IMAGE = pattern(IMAGE_SIZE, 5)


def table(results, runs):
    lines = ["| fault | -Verify | runs | successes | failures by code | successes with a differing flash |",
             "|---|---|---|---|---|---|"]
    for name, _ in FAULTS:
        for verify in (0, 1):
            row = results[verify][0][name]
            codes = ", ".join("%d: %d" % (c, n) for c, n in sorted(row["codes"].items())) or "-"
            lines.append("| %s | %s | %d | %d | %s | %d |" % (name, "yes" if verify else "no", row["runs"],
                                                             row["ok"], codes, row["differing"]))
    lines += ["", "| server | sample | file descriptors | threads | RSS (KiB) |", "|---|---|---|---|---|"]
    for verify in (0, 1):
        for when, figures in results[verify][1].items():
            lines.append("| %s | %s | %d | %d | %d |" % ("-Verify" if verify else "plain", when, figures["fds"],
                                                        figures["threads"], figures["rss_kib"]))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=200, help="downloads per mode (default 200)")
    parser.add_argument("--build", default="build", help="the build directory (default build)")
    parser.add_argument("--output", default="bench/SOAK.md", help="where the table goes")
    parser.add_argument("--line-rate", action="store_true", help="pace the simulated line at its baud rate")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="ostrel-soak-")
    try:
        files = os.path.join(work, "files")
        os.mkdir(files)
        with open(os.path.join(files, "image.bin"), "wb") as f:
            f.write(FILES_IMAGE)
        # Kind 1: the check value goes to the module, which computes its own
        # over the flash rather than echo the one it was sent.
        with open(os.path.join(files, "image.qpb"), "wb") as f:
            f.write(packaged(FILES_IMAGE, PACKAGED_AT, 1))
        started = time.monotonic()
        results = {verify: run_mode(build, files, args.runs, verify, work, args.line_rate) for verify in (0, 1)}
        minutes = (time.monotonic() - started) / 60
    finally:
        shutil.rmtree(work, ignore_errors=True)
    text = "\n".join([
        "# Soak",
        "",
        "%d downloads per mode of a 256 KiB file into a simulated module (family 8, 115200 bit/s, %s), "
        "alternating a raw binary (verified by read-back) and a binary package whose check value the module "
        "computes over its flash, as it does by default (verified by GET_FWCKSUM, then by read-back when it "
        "differs), cycling through the faults below; one automation server per mode ran every download. "
        "%s, %d CPUs, %s; %.1f minutes." % (
            args.runs, "paced at its rate" if args.line_rate else "unpaced", platform.node() or "host",
            os.cpu_count(), datetime.date.today().isoformat(), minutes),
        "",
        "Command: `scripts/soak.sh %d%s`" % (args.runs, "".join(
            [" build"] + [" --line-rate"] * args.line_rate + [" --output " + args.output] * (
                args.output != "bench/SOAK.md")) if args.line_rate or args.output != "bench/SOAK.md" else ""),
        "",
        table(results, args.runs),
        "",
    ])
    with open(args.output, "w") as f:
        f.write(text)
    print(text)


if __name__ == "__main__":
    sys.exit(main())
