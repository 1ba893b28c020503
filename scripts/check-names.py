#!/usr/bin/env python3
"""Keeps file names true: a header that defines a `cv` or `C` class is named
after one of the classes it defines, prefix and all (cvEepromParser.h holds
cvEepromParser), unless it is one of the family files listed below.

Run from anywhere; exits 1 naming each header and the classes it defines,
0 when all is well. `--root DIR` checks another tree.
"""
import argparse
import os
import re
import sys

# Headers named after a family of classes rather than one of them.
FAMILIES = {
    "core/Exceptions.h",             # the cvBaseException family
    "link/command/RemoteCommands.h",  # the remote commands of the downloader
}

UNCHECKED = ("tests", "bench", "fuzz")

# A definition (not a forward declaration) of a class whose name carries the
# engine's `cv` or the earlier programs' `C` prefix (CSerialPort, CGCFileTypeAccess).
DEFINITION = re.compile(r"^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+((?:cv|C)[A-Z]\w*)\b(?![^;{]*;)")


def prefixed_classes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return sorted({m.group(1) for line in f if (m := DEFINITION.match(line))})


def check(root):
    problems = []
    for top in sorted(os.listdir(root)):
        base = os.path.join(root, top)
        if top.startswith((".", "build")) or top in UNCHECKED or not os.path.isdir(base):
            continue
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(f for f in files if f.endswith(".h")):
                path = os.path.relpath(os.path.join(folder, name), root)
                classes = prefixed_classes(os.path.join(root, path))
                if classes and path not in FAMILIES and name[:-2] not in classes:
                    problems.append(f"{path}: defines {', '.join(classes)} and is named after none of them; "
                                    f"rename it, or list it in FAMILIES of scripts/check-names.py")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(here), help="the source tree")
    args = parser.parse_args()
    problems = check(args.root)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check-names: {len(problems)} header(s) not named after their class", file=sys.stderr)
        return 1
    print("check-names: every header of a cv or C class bears its name")
    return 0


if __name__ == "__main__":
    sys.exit(main())
