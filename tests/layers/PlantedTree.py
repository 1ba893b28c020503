"""Runs one of the tree's checks (scripts/check-*.py) on a small tree planted
in a temporary folder: {relative path: text}."""
import os
import subprocess
import sys
import tempfile

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")


def run_check(script, files):
    """Status and stderr of `scripts/<script>` run on the planted files."""
    with tempfile.TemporaryDirectory(prefix="ostrel-tree-") as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        run = subprocess.run([sys.executable, os.path.join(SCRIPTS, script), "--root", root],
                             capture_output=True, text=True)
        return run.returncode, run.stderr
