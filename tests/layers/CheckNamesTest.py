"""scripts/check-names.py on small planted trees: headers named after their
cv or C class pass, forward declarations and family files are let be, and a
prefixed class in a file without its name fails with the file named."""
import sys
import unittest

sys.dont_write_bytecode = True  # leave no cache beside the sources
from PlantedTree import run_check


class CheckNames(unittest.TestCase):
    def check(self, files):
        return run_check("check-names.py", files)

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
