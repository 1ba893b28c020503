// "-Ports LIST" on the real program against ostrel-sim: exactly the listed
// ports run, patterns expand once, and a doubtful list refuses the run.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/OstrelProcess.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WatchedPort.h"

namespace ostrel {
namespace {

class PortsRunTest : public ::testing::Test {
protected:
    PortsRunTest() { std::filesystem::create_symlink(OSTREL_BUILTINS, home_.file("builtins.qpf")); }

    test::OstrelProcess Start(const std::string& ports, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"-Console", "-NoBanner",  "-PATH",  OSTREL_SAMPLE_DIR,
                                      "-BIN",     "sample.qpb", "-Ports", ports};
        args.insert(args.end(), more.begin(), more.end());
        return test::OstrelProcess(home_.path().string(), args);
    }
    test::SimProcess Modules(int count) {
        std::vector<std::string> args{
            "--personality", "boot-rom",           "--after-reset", "boot-rom", "--family",     "8",
            "--builtins",    OSTREL_BUILTINS,      "--flash-size",  "256K",     "--output-dir", out_.path().string(),
            "--count",       std::to_string(count)};
        return test::SimProcess(args);
    }
    static std::string ExpectedFlash() {
        std::string flash(256 * 1024, '\xFF');
        const std::string image = test::TempDir::read(std::string(OSTREL_SAMPLE_DIR) + "/sample.qpb").substr(128);
        flash.replace(0x10000, image.size(), image);
        return flash;
    }
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t count = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    }

    test::TempDir home_{"ports-home"};
    test::TempDir out_{"ports-out"};
};

// COM1 and COM3 by name and a third module by URL; COM2 is mapped but not
// listed, and nobody ever connects to it.
TEST_F(PortsRunTest, ExactlyTheListedPortsAreFlashed) {
    test::SimProcess sim = Modules(3);
    const test::WatchedPort unlisted;
    home_.write("Ports.ini",
                "[Ports]\nCOM1=" + sim.url(0) + "\nCOM2=" + unlisted.url() + "\nCOM3=" + sim.url(1) + "\n");
    auto run = Start("COM1, COM3," + sim.url(2), {"-Json"});
    EXPECT_EQ(run.finish(), 0) << run.errors();
    EXPECT_NE(run.errors().find("Ports of this run: COM1, COM3, " + sim.url(2)), std::string::npos) << run.errors();
    EXPECT_EQ(Count(run.errors(), "] Process successful ("), 3u) << run.errors();
    for (const std::string& port : {std::string("COM1"), std::string("COM3"), sim.url(2)})
        EXPECT_NE(run.output().find("{\"event\":\"start\",\"port\":\"" + port + "\""), std::string::npos) << port;
    EXPECT_NE(run.output().find("\"event\":\"summary\",\"ports\":3,\"succeeded\":3,\"failed\":0"), std::string::npos)
        << run.output();
    EXPECT_FALSE(unlisted.connected());
    // The result files belong to "-C" runs.
    EXPECT_FALSE(std::filesystem::exists(home_.file("Dwl.trc")));
    EXPECT_FALSE(std::filesystem::exists(home_.file("Exit.trc")));
    sim.stop();
    for (const char* flash : {"module0.flash.bin", "module1.flash.bin", "module2.flash.bin"})
        EXPECT_TRUE(test::TempDir::read(out_.file(flash)) == ExpectedFlash()) << flash;
}

// A pattern over stable links becomes one job per match, in name order; the
// link it does not match is left alone. The links lead to plain files, so
// each job ends at once with its port's reason.
TEST_F(PortsRunTest, APatternExpandsToEveryMatchingDevice) {
    const std::filesystem::path byId = home_.path() / "by-id";
    std::filesystem::create_directories(byId);
    for (const char* name : {"usb-Maker_B_2", "usb-Maker_A_1", "usb-Other_C_3"}) {
        home_.write(std::string(name) + ".node", "");
        std::filesystem::create_symlink(home_.file(std::string(name) + ".node"), byId / name);
    }
    auto run = Start((byId / "usb-Maker_*").string());
    EXPECT_EQ(run.finish(), 1);
    const std::string a = (byId / "usb-Maker_A_1").string(), b = (byId / "usb-Maker_B_2").string();
    EXPECT_NE(run.errors().find("Ports of this run: " + a + ", " + b + "\n"), std::string::npos) << run.errors();
    EXPECT_NE(run.errors().find(a + " (a link to " + home_.file("usb-Maker_A_1.node") + ") is not a serial device"),
              std::string::npos)
        << run.errors();
    EXPECT_EQ(Count(run.errors(), "[ERR 000014@"), 2u) << run.errors();
    EXPECT_EQ(run.errors().find("usb-Other_C_3"), std::string::npos) << run.errors();
}

// An adapter pulled out in the middle of a run ends its own job at once;
// the module on the other port is flashed all the same.
TEST_F(PortsRunTest, AVanishedDeviceEndsItsJobAndTheOtherPortsGoOn) {
    test::SimProcess sim = Modules(1);
    home_.write("Ports.ini", "[Ports]\nCOM1=" + sim.url(0) + "\n");
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    auto run = Start(terminal + ",COM1");
    pollfd wakeUp{master, POLLIN, 0};
    ASSERT_EQ(::poll(&wakeUp, 1, 60000), 1) << "nothing was sent on " << terminal;
    ::close(slave);
    ::close(master);
    EXPECT_EQ(run.finish(), 1);
    EXPECT_NE(run.errors().find(terminal + " is gone: the device was removed"), std::string::npos) << run.errors();
    EXPECT_NE(run.errors().find("[ERR 000000@01] Process successful ("), std::string::npos) << run.errors();
    sim.stop();
    EXPECT_TRUE(test::TempDir::read(out_.file("module0.flash.bin")) == ExpectedFlash());
}

TEST_F(PortsRunTest, ADoubtfulListIsAUsageErrorAndOpensNoPort) {
    const test::WatchedPort port;
    home_.write("Ports.ini", "[Ports]\nCOM1=" + port.url() + "\n");
    struct Case {
        std::string list;
        std::vector<std::string> more;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {home_.file("by-id") + "/usb-None_*",
              {},
              "-Ports: the pattern " + home_.file("by-id") + "/usb-None_* matches no device"},
             {"COM1,COM1", {}, "-Ports names COM1 twice"},
             {"COM1," + port.url(), {}, "-Ports: COM1 and " + port.url() + " are the same port (" + port.url() + ")"},
             {"COM1", {"-C", "2"}, "-Ports and -C cannot be given together"},
             {"ttyUSB0", {}, "-Ports: ttyUSB0 is not a port"},
             {",", {}, "-Ports names no port"},
         }) {
        SCOPED_TRACE(c.list);
        auto run = Start(c.list, c.more);
        EXPECT_EQ(run.finish(), 2);
        EXPECT_NE(run.errors().find(c.message), std::string::npos) << run.errors();
        EXPECT_EQ(run.errors().find("Ports of this run"), std::string::npos) << run.errors();
        EXPECT_FALSE(port.connected());
    }
}

}  // namespace
}  // namespace ostrel
