"""What the checks of the tree share: the walk over the product's source
files and the command line that reports what a check found."""
import argparse
import os
import sys

# Folders that may do anything: they exercise the floors from outside.
UNCHECKED = ("tests", "bench", "fuzz")


def product_files(root, suffixes):
    """Paths relative to `root` of the files ending in one of `suffixes`,
    outside the unchecked folders, hidden folders and build trees, in order."""
    for top in sorted(os.listdir(root)):
        base = os.path.join(root, top)
        if top.startswith((".", "build")) or top in UNCHECKED or not os.path.isdir(base):
            continue
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(f for f in files if f.endswith(suffixes)):
                yield os.path.relpath(os.path.join(folder, name), root)


def run(check, description, passed, failed):
    """Runs `check(root)` on the tree given by --root (default: this one);
    prints each problem and `failed` (with their count) to stderr and returns
    1, or prints `passed` and returns 0."""
    parser = argparse.ArgumentParser(description=description)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(here), help="the source tree")
    problems = check(parser.parse_args().root)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(failed.format(count=len(problems)), file=sys.stderr)
        return 1
    print(passed)
    return 0
