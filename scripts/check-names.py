#!/usr/bin/env python3
"""Keeps file names true: a header that defines a `cv` or `C` class is named
after one of the classes it defines, prefix and all (cvEepromParser.h holds
cvEepromParser), unless it is one of the family files listed below.

Run from anywhere; exits 1 naming each header and the classes it defines,
0 when all is well. `--root DIR` checks another tree.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # leave no cache beside the sources
from sourcetree import product_files, run

# Headers named after a family of classes rather than one of them.
FAMILIES = {
    "core/Exceptions.h",             # the cvBaseException family
    "link/command/RemoteCommands.h",  # the remote commands of the downloader
}

# A definition (not a forward declaration) of a class whose name carries the
# engine's `cv` or the earlier programs' `C` prefix (CSerialPort, CGCFileTypeAccess).
DEFINITION = re.compile(r"^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+((?:cv|C)[A-Z]\w*)\b(?![^;{]*;)")


def prefixed_classes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return sorted({m.group(1) for line in f if (m := DEFINITION.match(line))})


def check(root):
    problems = []
    for path in product_files(root, (".h",)):
        classes = prefixed_classes(os.path.join(root, path))
        if classes and path not in FAMILIES and os.path.basename(path)[:-2] not in classes:
            problems.append(f"{path}: defines {', '.join(classes)} and is named after none of them; "
                            f"rename it, or list it in FAMILIES of scripts/check-names.py")
    return problems


def main():
    return run(check, __doc__.splitlines()[0], "check-names: every header of a cv or C class bears its name",
               "check-names: {count} header(s) not named after their class")


if __name__ == "__main__":
    sys.exit(main())
