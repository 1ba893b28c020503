// The ports of "-Ports": what each piece may be, pattern expansion, and two
// names of one device found out through the links they go by.
#include <gtest/gtest.h>

#include "serial/PortSelection.h"
#include "tests/support/FakeSerialTree.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

using test::FakeSerialTree;

TEST(PortSelection, PiecesPatternsAndTheSameDeviceByTwoNames) {
    const FakeSerialTree tree;
    const test::TempDir home("port-selection");
    const std::string byId = tree.dev().string() + "/serial/by-id/";
    const std::string byPath = tree.dev().string() + "/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0";
    home.write("Ports.ini", "[Ports]\nCOM2=" + byPath + "\n");
    const PortMap map(home.path().string());
    struct Case {
        std::string list;
        std::vector<std::string> ports;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {" COM1 ,rfc2217://127.0.0.1:4001,, " + tree.devicePath("ttyACM0"),
              {"COM1", "rfc2217://127.0.0.1:4001", tree.devicePath("ttyACM0")},
              ""},
             // Matches in name order; the link that leads nowhere is no device.
             {byId + "usb-[FQ]*", {byId + FakeSerialTree::kUartLink, byId + FakeSerialTree::kAdapterLink}, ""},
             {byId + "usb-Gone*", {}, "-Ports: the pattern " + byId + "usb-Gone* matches no device"},
             {"COM2," + byId + FakeSerialTree::kUartLink,
              {},
              "-Ports: COM2 and " + byId + FakeSerialTree::kUartLink + " are the same port (" +
                  tree.devicePath("ttyUSB0") + ")"},
             {tree.devicePath("ttyUSB*") + "," + byId + "*", {}, "are the same port"},
             {"com1", {}, "-Ports: com1 is not a port"},
         }) {
        SCOPED_TRACE(c.list);
        const PortSelection selection = ExpandPortList(c.list, map);
        EXPECT_EQ(selection.ports, c.ports);
        if (c.error.empty())
            EXPECT_EQ(selection.error, "");
        else
            EXPECT_NE(selection.error.find(c.error), std::string::npos) << selection.error;
    }
}

}  // namespace
}  // namespace ostrel
