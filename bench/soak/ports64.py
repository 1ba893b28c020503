#!/usr/bin/python3
"""One ostrel console run on 64 ports at once (-C 64 -Verify -Json) into
simulated modules, 8 of them failing in different ways; checks that the
other 56 succeed with the expected flash and that the run's exit status and
summary say so. Appends its table to bench/SOAK.md.

    bench/soak/ports64.py [--build DIR] [--output FILE]"""
import argparse
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

PORTS = 64
FLASH = 256 * 1024

# Port number: what goes wrong there and the simulator options of its module
# (None: nothing listens at that port's address).
FAILING = {
    5: ("nothing listening", None),
    12: ("module vanishing mid-stream", ["--fault", "dead@data=20"]),
    19: ("corrupted line (every data frame from the third)", ["--fault", "corrupt-rx@data=3+*"]),
    26: ("wrong file for the module (flash too small)", ["--flash-size", "32K"]),
    33: ("rate refused", ["--reply", "0x51=cantdo"]),
    40: ("version hello refused", ["--refuse-hello"]),
    47: ("flash write error", ["--fault", "store-fail@data=2"]),
    54: ("boot ROM never wakes", ["--rom-never-wakes"]),
}


def closed_port_url():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return "rfc2217://127.0.0.1:%d" % s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--output", default="bench/SOAK.md")
    args = parser.parse_args()
    bin_dir = os.path.join(os.path.abspath(args.build), "bin")
    sample = os.path.join(bin_dir, "sample")
    work = tempfile.mkdtemp(prefix="ostrel-ports64-")
    sim = None
    try:
        out = os.path.join(work, "out")
        os.mkdir(out)
        os.symlink(os.path.join(bin_dir, "builtins.qpf"), os.path.join(work, "builtins.qpf"))
        sim_args = [os.path.join(bin_dir, "ostrel-sim"), "--personality", "boot-rom", "--after-reset", "boot-rom",
                    "--family", "8", "--builtins", os.path.join(bin_dir, "builtins.qpf"), "--flash-size", "256K",
                    "--output-dir", out]
        modules = []  # port numbers served by the simulator, in module order
        for port in range(1, PORTS + 1):
            options = FAILING.get(port, ("", []))[1]
            if options is None:
                continue
            sim_args += ["--module", *options]
            modules.append(port)
        sim = subprocess.Popen(sim_args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        urls = []
        while len(urls) < len(modules):
            found = re.search(r"listening on (rfc2217://[0-9.:]+)", sim.stdout.readline())
            if found:
                urls.append(found.group(1))
        url_of = dict(zip(modules, urls))
        with open(os.path.join(work, "Ports.ini"), "w") as f:
            f.write("[Ports]\n" + "".join("COM%d=%s\n" % (p, url_of.get(p) or closed_port_url())
                                          for p in range(1, PORTS + 1)))
        with open(os.path.join(work, "Ostrel.ini"), "w") as f:
            f.write("[Download]\nRate=115200\n[Advanced]\nTry Number=2\n")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["OSTREL_HOME"] = work
        started = time.monotonic()
        run = subprocess.run([os.path.join(bin_dir, "ostrel"), "-Console", "-NoBanner", "-AutoStart", "-NoWarnings",
                              "-C", str(PORTS), "-Verify", "-Json", "-PATH", sample, "-BIN", "sample.qpb"],
                             env=env, capture_output=True, text=True, timeout=1800)
        seconds = time.monotonic() - started
        sim.terminate()
        sim.wait(60)
        events = [json.loads(line) for line in run.stdout.splitlines() if line.strip()]
        results = {int(e["port"][3:]): e for e in events if e["event"] == "result"}
        summary = [e for e in events if e["event"] == "summary"][-1]
        with open(os.path.join(sample, "sample.qpb"), "rb") as f:
            image = f.read()[128:]
        expected = bytearray(b"\xff" * FLASH)
        expected[0x10000:0x10000 + len(image)] = image
        healthy_ok = 0
        problems = []
        for port in range(1, PORTS + 1):
            result = results.get(port)
            if port in FAILING:
                if result is None or result["code"] == 0:
                    problems.append("COM%d (%s) did not fail" % (port, FAILING[port][0]))
                continue
            module = modules.index(port)
            with open(os.path.join(out, "module%d.flash.bin" % module), "rb") as f:
                flash_ok = f.read() == bytes(expected)
            if result is not None and result["code"] == 0 and flash_ok:
                healthy_ok += 1
            else:
                problems.append("COM%d: %s, flash %s" % (port, result and result["line"], "ok" if flash_ok else "differs"))
        lines = ["", "## 64 ports at once, 8 failing", "",
                 "`bench/soak/ports64.py`: one `ostrel -C 64 -Verify -Json` run of the sample package (64 KiB into "
                 "a 256 KiB flash, family 8, unpaced, production time limits) in %.0f s; exit status %d; summary: "
                 "%d succeeded, %d failed. Healthy ports that succeeded with the expected flash: %d of %d." % (
                     seconds, run.returncode, summary["succeeded"], summary["failed"], healthy_ok,
                     PORTS - len(FAILING)),
                 "", "| port | failure | code | result line |", "|---|---|---|---|"]
        for port, (what, _) in sorted(FAILING.items()):
            result = results.get(port, {})
            lines.append("| COM%d | %s | %s | `%s` |" % (port, what, result.get("code", "-"), result.get("line", "-")))
        if problems:
            lines += ["", "Problems:", ""] + ["- " + p for p in problems]
            lines += ["", "```", run.stderr[-3000:], "```"]
        text = "\n".join(lines) + "\n"
        with open(args.output, "a") as f:
            f.write(text)
        print(text)
        return 0 if not problems and run.returncode == 1 else 1
    finally:
        if sim and sim.poll() is None:
            sim.kill()
            sim.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
