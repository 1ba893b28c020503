"""scripts/check-layers.py on small planted trees: a clean one passes, an
include up a floor and one against the order of a floor's sub-folders fail
with the file, the line and the rule named."""
import sys
import unittest

sys.dont_write_bytecode = True  # leave no cache beside the sources
from PlantedTree import run_check


class CheckLayers(unittest.TestCase):
    def check(self, files):
        return run_check("check-layers.py", files)

    def test_a_tree_whose_includes_point_down_passes(self):
        status, errors = self.check({
            "core/A.h": "#include <string>\n",
            "link/frame/F.h": '#include "core/A.h"\n#include "link/port/P.h"\n',
            "link/port/P.h": "",
        })
        self.assertEqual(status, 0, errors)

    def test_a_cycle_between_two_sub_folders_fails(self):
        status, errors = self.check({
            "link/port/P.h": '\n#include "link/frame/F.h"\n',
            "link/frame/F.h": '#include "link/port/P.h"\n',
        })
        self.assertEqual(status, 1)
        self.assertIn('link/port/P.h:2: link/port/ stands below link/frame/ and may not include "link/frame/F.h"',
                      errors)
        self.assertNotIn("link/frame/F.h:1", errors)

    def test_a_sub_folder_without_a_place_is_named(self):
        status, errors = self.check({"link/steps/S.h": '#include "link/gadget/G.h"\n', "link/gadget/G.h": ""})
        self.assertEqual(status, 1)
        self.assertIn("link/gadget/ has no place", errors)

    def test_an_include_up_a_floor_fails(self):
        status, errors = self.check({"core/A.h": '#include "settings/IniFile.h"\n', "settings/IniFile.h": ""})
        self.assertEqual(status, 1)
        self.assertIn('core/A.h:1: core/ may not include "settings/IniFile.h"', errors)


if __name__ == "__main__":
    unittest.main()
