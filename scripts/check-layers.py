#!/usr/bin/env python3
"""Keeps the floors one-way: every `#include "dir/..."` of a source file must
name its own folder or a folder that the table below lets it stand on.

Run from anywhere; exits 1 naming each file and include that points up or
sideways, 0 when all is well. `--root DIR` checks another tree.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # leave no cache beside the sources
from sourcetree import product_files, run

# Folder -> the folders it may include, bottom floor first. A file is ruled by
# the longest entry that prefixes its path; its own entry is always allowed.
BELOW = {
    "core": [],
    "settings": ["core"],
    "serial": ["core", "settings"],
    "formats": ["core"],
    "package": ["core"],
    "journal": ["core", "settings"],
    "link": ["core", "settings", "serial", "formats", "package"],
    "jobs": ["core", "settings", "serial", "formats", "package", "link"],
    "app": ["core", "settings", "journal", "serial", "formats", "package", "link", "jobs"],
    "ui": ["core", "settings", "journal", "serial", "formats", "package", "link", "jobs", "app"],
    "automation": ["core", "settings", "journal", "serial", "formats", "package", "link", "jobs", "app"],
    # The program's entry point stands on top: it builds the windows and the
    # automation server around the controller.
    "app/main.cpp": ["core", "settings", "journal", "serial", "formats", "package", "link", "jobs", "app", "ui",
                     "automation"],
    "tester": ["core", "settings", "serial"],
    "classic/engine": ["core", "settings", "serial", "formats", "package/binary", "package/archive"],
    # The remote-control service knows the engine's job and its host's
    # interface; the classic application stands on it and on ostrel's shell;
    # its window on the application and ostrel's window parts.
    "classic/remote": ["core", "settings", "classic/engine"],
    "classic/app": ["core", "settings", "journal", "serial", "formats", "package/binary", "package/archive",
                    "jobs", "app", "classic/engine", "classic/remote"],
    "classic/ui": ["core", "settings", "journal", "serial", "formats", "package/binary", "package/archive",
                   "jobs", "app", "ui", "classic/engine", "classic/remote", "classic/app"],
    "classic": ["core", "settings", "journal", "serial", "formats", "package/binary", "package/archive",
                "jobs", "app", "ui"],
    # The simulated module shares nothing with the programs.
    "sim": [],
}

# The sub-folders of a floor, bottom first: a file may include its own
# sub-folder and those listed before it, so that no two sub-folders lean on
# each other. A sub-folder missing from its floor's list is named.
SUBFLOORS = {
    "link": ["port", "frame", "cpu", "firstStage", "boot", "command", "install", "steps", "upload",
             "builtinArchive"],
    "package": ["lang", "archive", "binary", "interp", "bridge"],
    "formats": ["eeprom", "custom"],
    "classic": ["engine", "remote", "app", "ui", "console", "programs"],
    "sim": ["rfc2217", "core", "boot", "downloader", "upload", "classic", "modem", "loopback"],
}

# tests, bench and fuzz may include anything: they exercise the floors from
# outside (sourcetree.UNCHECKED).
SOURCES = (".c", ".cc", ".cpp", ".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# Includes of generated headers and of the build tree are not floors.
GENERATED = ("ostrel/",)


def rule_for(path):
    best = None
    for key in BELOW:
        if path == key or path.startswith(key + "/"):
            if best is None or len(key) > len(best):
                best = key
    return best


def allowed(own, target):
    if target == own or target.startswith(own + "/"):
        return True
    for below in BELOW[own]:
        if target == below or target.startswith(below + "/"):
            return True
    # classic/ reaches its own engine.
    return own == "classic" and target.startswith("classic/")


def subfloor_problem(path, target):
    """Why `path` may not include `target` within one floor, or None."""
    parts, target_parts = path.split("/"), target.split("/")
    top = parts[0]
    if top not in SUBFLOORS or len(parts) < 3 or len(target_parts) < 3 or target_parts[0] != top:
        return None
    own, other = parts[1], target_parts[1]
    if own == other:
        return None
    order = SUBFLOORS[top]
    for sub in (own, other):
        if sub not in order:
            return f"{top}/{sub}/ has no place in SUBFLOORS[\"{top}\"] of scripts/check-layers.py"
    if order.index(other) > order.index(own):
        return f"{top}/{own}/ stands below {top}/{other}/ and may not include \"{target}\""
    return None


def check(root):
    problems = []
    for path in product_files(root, SOURCES):
        own = rule_for(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m or "/" not in m.group(1) or m.group(1).startswith(GENERATED):
                    continue
                target = m.group(1)
                if own is None:
                    problems.append(f"{path}:{number}: folder {path.split('/')[0]}/ has no floor in "
                                    f"scripts/check-layers.py (includes \"{target}\")")
                elif not allowed(own, target):
                    problems.append(f"{path}:{number}: {own}/ may not include \"{target}\"")
                elif problem := subfloor_problem(path, target):
                    problems.append(f"{path}:{number}: {problem}")
    return problems


def main():
    return run(check, __doc__.splitlines()[0], "check-layers: every include points down",
               "check-layers: {count} include(s) point up or sideways")


if __name__ == "__main__":
    sys.exit(main())
