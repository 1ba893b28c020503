// The port listing over a fake sysfs and /dev tree: which devices count,
// what is read of them, how mapped ports meet them, text and JSON.
#include <gtest/gtest.h>

#include "serial/PortListing.h"
#include "tests/support/FakeSerialTree.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

using test::FakeSerialTree;

// Sets a port map beside a fake device tree, so that a listing has mapped ports of four kinds to
// report: a link to a present adapter, a link left dangling, a device path that does not exist and
// a network address. The tests index into the resulting list, so a change to the map or the tree
// shifts their expectations.
class PortListingTest : public ::testing::Test {
protected:
    PortListingTest() : home_("port-listing") {
        // COM6 is written first on purpose of the check: the listing must come out as COM3 to COM6
        // whatever the order in the file.
        home_.write("Ports.ini",
                    "[Ports]\nCOM6=" + tree_.devicePath("ttyUSB9") + "\nCOM3=" + tree_.byId(FakeSerialTree::kUartLink) +
                        "\nCOM4=" + tree_.byId(FakeSerialTree::kGoneLink) + "\nCOM5=rfc2217://127.0.0.1:4001\n");
    }
    std::vector<PortEntry> List() const {
        // PortMap takes the directory that holds Ports.ini, and the two roots keep the machine's
        // real devices out of the result.
        return ListPorts(PortMap(home_.path().string()), {tree_.sys().string(), tree_.dev().string()});
    }
    std::string Dev(const std::string& name) const { return tree_.devicePath(name); }
    std::string ById(const char* link) const { return tree_.byId(link); }

    FakeSerialTree tree_;
    test::TempDir home_;
};

// Four mapped ports come first, then three devices that no entry maps: ttyACM0, ttyS0 and ttyUSB1.
// ttyUSB0 is not repeated among the latter, because COM3 already leads to it through its link.
TEST_F(PortListingTest, EveryMappedPortThenEveryUnmappedDeviceAsJson) {
    const std::vector<PortEntry> entries = List();
    std::vector<std::string> json;
    for (const PortEntry& entry : entries) json.push_back(PortListJson(entry));
    // The second link to ttyUSB0, found in the tree and not in the map; it must show up among the
    // aliases after the by-id link.
    const std::string byPath = tree_.dev().string() + "/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0";
    const std::vector<std::string> expected{
        // A by-id link that leads to the first adapter: all of sysfs's facts.
        R"({"event":"port","port":"COM3","target":")" + ById(FakeSerialTree::kUartLink) + R"(","device":")" +
            Dev("ttyUSB0") +
            R"(","exists":true,"kind":"tty","driver":"ftdi_sio","usb":{"vid":"0403","pid":"6001","manufacturer":"FTDI","product":"FT232R USB UART","serial":"A1B2C3"},"aliases":[")" +
            ById(FakeSerialTree::kUartLink) + R"(",")" + byPath + R"("]})",
        // A link whose adapter was pulled out.
        R"({"event":"port","port":"COM4","target":")" + ById(FakeSerialTree::kGoneLink) +
            R"(","device":"","exists":false,"kind":"tty","driver":"","usb":null,"aliases":[]})",
        R"({"event":"port","port":"COM5","target":"rfc2217://127.0.0.1:4001","device":"","exists":true,"kind":"rfc2217","driver":"","usb":null,"aliases":[]})",
        R"({"event":"port","port":"COM6","target":")" + Dev("ttyUSB9") +
            R"(","device":"","exists":false,"kind":"tty","driver":"","usb":null,"aliases":[]})",
        // The module on ACM: no serial number in sysfs, no port maps it.
        R"({"event":"port","port":"","target":")" + Dev("ttyACM0") + R"(","device":")" + Dev("ttyACM0") +
            R"(","exists":true,"kind":"tty","driver":"cdc_acm","usb":{"vid":"1e0e","pid":"9001","manufacturer":"Corvane","product":"Cellular Module","serial":""},"aliases":[]})",
        // ttyS0 has a UART and its default port; ttyS1 (type 0) and tty0 are left out.
        R"({"event":"port","port":"COM1","target":")" + Dev("ttyS0") + R"(","device":")" + Dev("ttyS0") +
            R"(","exists":true,"kind":"tty","driver":"serial8250","usb":null,"aliases":[]})",
        R"({"event":"port","port":"","target":")" + Dev("ttyUSB1") + R"(","device":")" + Dev("ttyUSB1") +
            R"(","exists":true,"kind":"tty","driver":"qw_serial","usb":{"vid":"1a2b","pid":"0c0d","manufacturer":"Quellwerk","product":"QW-Serial","serial":"QW0001"},"aliases":[")" +
            ById(FakeSerialTree::kAdapterLink) + R"("]})",
    };
    // Must end the test on a mismatch, since the loop below indexes both vectors with one counter.
    ASSERT_EQ(json.size(), expected.size());
    for (std::size_t i = 0; i < json.size(); ++i) EXPECT_EQ(json[i], expected[i]) << i;
}

TEST_F(PortListingTest, TextLinesSayWhereEachPortLeads) {
    const std::vector<PortEntry> entries = List();
    // Guards expected[i] in the loop at the end, which runs over the entries found.
    ASSERT_EQ(entries.size(), 7u);
    const std::string byPath = tree_.dev().string() + "/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0";
    // Absent facts are left out of the line instead of shown empty: no serial for the module, no
    // USB part for ttyS0. An unmapped device without a default port gets a dash for its name. A
    // dangling link "points nowhere", whereas a plain device path that is missing is "not there".
    const std::vector<std::string> expected{
        "COM3  " + ById(FakeSerialTree::kUartLink) + "  -> " + Dev("ttyUSB0") +
            "  ftdi_sio  0403:6001 FTDI FT232R USB UART serial A1B2C3  aliases " + ById(FakeSerialTree::kUartLink) +
            " " + byPath,
        "COM4  " + ById(FakeSerialTree::kGoneLink) + "  points nowhere",
        "COM5  rfc2217://127.0.0.1:4001  network port",
        "COM6  " + Dev("ttyUSB9") + "  not there",
        "-  " + Dev("ttyACM0") + "  cdc_acm  1e0e:9001 Corvane Cellular Module",
        "COM1  " + Dev("ttyS0") + "  serial8250",
        "-  " + Dev("ttyUSB1") + "  qw_serial  1a2b:0c0d Quellwerk QW-Serial serial QW0001  aliases " +
            ById(FakeSerialTree::kAdapterLink),
    };
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(PortListLine(entries[i]), expected[i]) << i;
}

// What a window shows beside the port, and the path it uses when one is picked.
TEST_F(PortListingTest, DescriptionAndStablePath) {
    // Entries in listing order: 0 is COM3, 2 is COM5, 4 is ttyACM0 and 5 is ttyS0.
    const std::vector<PortEntry> entries = List();
    // Product and serial number together; without a serial number the product alone remains, and
    // without USB facts the driver's name stands in.
    EXPECT_EQ(PortDescription(entries[0]), "FT232R USB UART A1B2C3");
    // The by-id link is preferred to ttyUSB0, whose number can change when adapters are plugged in
    // again.
    EXPECT_EQ(StablePath(entries[0]), ById(FakeSerialTree::kUartLink));
    EXPECT_EQ(PortDescription(entries[4]), "Cellular Module");
    // With no alias to choose, the device path itself is used.
    EXPECT_EQ(StablePath(entries[4]), Dev("ttyACM0"));
    EXPECT_EQ(PortDescription(entries[5]), "serial8250");
    // A network port has no device, so its address serves as the path.
    EXPECT_EQ(StablePath(entries[2]), "rfc2217://127.0.0.1:4001");
}

TEST(PortListing, NothingFoundUnderMissingRoots) {
    const test::TempDir home("port-listing-empty");
    // The home directory has no Ports.ini either. Missing roots and a missing map give an empty
    // list, not an exception.
    EXPECT_TRUE(ListPorts(PortMap(home.path().string()), {home.file("no-sys"), home.file("no-dev")}).empty());
}

}  // namespace
}  // namespace ostrel
