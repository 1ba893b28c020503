"""scripts/check-names.py on small planted trees: headers named after their
cv or C class pass, forward declarations and family files are let be, and a
prefixed class in a file without its name fails with the file named."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-names.py")


class CheckNames(unittest.TestCase):
    def check(self, files):
        with tempfile.TemporaryDirectory(prefix="ostrel-names-") as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            run = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
            return run.returncode, run.stderr

    def test_headers_named_after_their_class_pass(self):
        status, errors = self.check({
            "formats/eeprom/cvEepromParser.h": "class cvEepromParser {\n};\n",
            "package/archive/cvInflatingSink.h": "class cvByteSink {};\nclass cvInflatingSink : public cvByteSink {\n};\n",
            "tester/CSerialPort.h": "namespace t {\nclass CSerialPort {\n};\n}\n",
            # A forward declaration is no definition; a family file holds many.
            "jobs/JobEvents.h": "class cvDownloadThread;\nstruct JobEvent {};\n",
            "core/Exceptions.h": "class cvBaseException {};\nclass cvPortException : public cvBaseException {};\n",
            # Unprefixed classes and the checked-elsewhere folders are not ruled.
            "link/cpu/CpuFamilies.h": "struct CpuFamilyInfo {};\n",
            "tests/support/Fake.h": "class cvFakeLine {};\n",
        })
        self.assertEqual(status, 0, errors)

    def test_a_prefixed_class_in_a_file_without_its_name_fails(self):
        status, errors = self.check({
            "formats/eeprom/EepromParser.h": "template <typename T>\nclass cvEepromParser final {\n};\n",
            "app/FileTypeAccess.h": "class CGCFileTypeAccess {\n};\n",
            "formats/eeprom/cvEepromScanner.h": "class cvEepromScanner {};\n",
        })
        self.assertEqual(status, 1)
        self.assertIn("formats/eeprom/EepromParser.h: defines cvEepromParser and is named after none", errors)
        self.assertIn("app/FileTypeAccess.h: defines CGCFileTypeAccess", errors)
        self.assertNotIn("cvEepromScanner.h", errors)


if __name__ == "__main__":
    unittest.main()
