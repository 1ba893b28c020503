// "--list-ports" of both programs over a fake device tree: one line per
// port on stdout, status 0, and nothing opened or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/FakeSerialTree.h"
#include "tests/support/OstrelProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

// Splits a listing into lines so that the test can count the ports and look at single ones. The
// test installs the fake tree and writes Ports.ini before a program starts, because the expected
// lines are built from both. Each program then runs twice in the same home, as text and with
// -Json. Entries are picked by index, so their order is part of what is checked.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no entry, so four ended lines give 4; an empty line in between would
    // count.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ListPortsTest, BothProgramsListTheMappedPortsAndTheDevicesFound) {
    test::FakeSerialTree tree;
    tree.Install();
    const test::TempDir home("list-ports");
    const std::string link = tree.byId(test::FakeSerialTree::kUartLink);
    home.write("Ports.ini", "[Ports]\nCOM3=" + link + "\n");
    for (const char* program : {OSTREL_PROGRAM, OSTREL_CLASSIC_PROGRAM}) {
        SCOPED_TRACE(program);
        test::OstrelProcess text(home.path().string(), {"--list-ports"}, program);
        EXPECT_EQ(text.finish(), 0) << text.errors();
        const std::vector<std::string> lines = Lines(text.output());
        // Stops the test here on a wrong count, since the checks below index into the vector.
        ASSERT_EQ(lines.size(), 4u) << text.output();
        EXPECT_EQ(lines[0].rfind("COM3  " + link + "  -> " + tree.devicePath("ttyUSB0") +
                                     "  ftdi_sio  0403:6001 FTDI FT232R USB UART serial A1B2C3  aliases " + link,
                                 0),
                  0u)
            << lines[0];
        // COM1 has no entry in Ports.ini, yet the device found is listed under that name, after
        // the mapped COM3.
        EXPECT_EQ(lines[2], "COM1  " + tree.devicePath("ttyS0") + "  serial8250");

        test::OstrelProcess json(home.path().string(), {"--list-ports", "-Json"}, program);
        EXPECT_EQ(json.finish(), 0) << json.errors();
        const std::vector<std::string> objects = Lines(json.output());
        ASSERT_EQ(objects.size(), 4u) << json.output();
        for (const std::string& object : objects) EXPECT_EQ(object.rfind("{\"event\":\"port\",\"port\":\"", 0), 0u);
        EXPECT_NE(objects[3].find("\"usb\":{\"vid\":\"1a2b\",\"pid\":\"0c0d\",\"manufacturer\":\"Quellwerk\""),
                  std::string::npos)
            << objects[3];
        // A listing is no run: it writes no settings and no result files.
        for (const char* written : {"Ostrel.ini", "Dwl.trc", "Exit.trc"})
            EXPECT_FALSE(std::filesystem::exists(home.file(written))) << written;
    }
}

}  // namespace
}  // namespace ostrel
