// The Debian package as a user gets it: unpacked with dpkg -x into a
// scratch root (the package_unpack fixture), its programs run from there with
// a new HOME, so that they find their data from their own location and write
// only into that HOME.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/BinaryFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OstrelProcess.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

const std::string kRoot = std::string(OSTREL_PACKAGE_DIR) + "/root";
const std::string kSample = kRoot + "/usr/share/ostrel/sample";

std::string Installed(const std::string& path) { return kRoot + path; }

// Runs a shell command and returns its exit status; its output goes to `output`.
int Shell(const std::string& command, const std::string& output = "/dev/null") {
    const int raw = std::system((command + " >" + output + " 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Deb() {
    for (const auto& entry : fs::directory_iterator(std::string(OSTREL_PACKAGE_DIR) + "/debs"))
        if (entry.path().extension() == ".deb") return entry.path().string();
    return "";
}

// The value of `key` in a key file ("Key=value" lines).
std::string KeyOf(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// A user's first session: a HOME of its own with nothing in it, and no XDG
// variables, so that every default path is under that HOME.
class PackageUser : public ::testing::Test {
protected:
    PackageUser() {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "OSTREL_HOME", "DISPLAY", "WAYLAND_DISPLAY"})
            ::unsetenv(name);
        ::setenv("HOME", home_.path().c_str(), 1);
        fs::create_directories(home_.file("run"));
        fs::permissions(home_.file("run"), fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", home_.file("run").c_str(), 1);
    }

    std::string Config(const std::string& program) const { return home_.file(".config/" + program); }
    void MapCom1(const std::string& program, const std::string& url) const {
        fs::create_directories(Config(program));
        home_.write(".config/" + program + "/Ports.ini", "[Ports]\nCOM1=" + url + "\n");
    }
    std::string Flash() const { return test::TempDir::read(out_.file("module0.flash.bin")); }
    // The sample binary package's image at 0x10000 of an erased flash.
    static std::string SampleFlash() {
        std::string flash(256 * 1024, '\xFF');
        const std::string image = test::TempDir::read(kSample + "/sample.qpb").substr(128);
        return flash.replace(0x10000, image.size(), image);
    }
    std::vector<std::string> BootRomModule() const {
        return {"--personality", "boot-rom",      "--after-reset", "boot-rom", "--family",     "8",
                "--builtins",    OSTREL_BUILTINS, "--flash-size",  "256K",     "--output-dir", out_.path().string(),
                "--module"};
    }

    test::TempDir home_{"package-home"};
    test::TempDir out_{"package-sim"};
    test::TempDir work_{"package-work"};
};

TEST(PackageLayout, HoldsEveryProgramItsDataItsPagesAndItsDocuments) {
    for (const char* file : {"/usr/bin/ostrel",
                             "/usr/bin/ostrel-sim",
                             "/usr/bin/ostrel-classic",
                             "/usr/bin/tamsic",
                             "/usr/share/ostrel/builtins.qpf",
                             "/usr/share/ostrel/help/20088.html",
                             "/usr/share/ostrel/sample/sample.qpk",
                             "/usr/share/ostrel/classic/dwlcpu1.bin",
                             "/usr/share/ostrel/classic/dwlcpu2.bin",
                             "/usr/share/ostrel/classic/dwlcpu3.bin",
                             "/usr/share/ostrel/classic/Splash.bmp",
                             "/usr/share/ostrel/classic/help/20088.html",
                             "/usr/share/man/man1/ostrel.1.gz",
                             "/usr/share/man/man1/ostrel-sim.1.gz",
                             "/usr/share/man/man1/ostrel-classic.1.gz",
                             "/usr/share/man/man1/tamsic.1.gz",
                             "/usr/share/doc/ostrel/copyright",
                             "/usr/share/doc/ostrel/changelog.gz",
                             "/usr/share/doc/ostrel/README.Debian",
                             "/usr/share/mime/packages/ostrel.xml"})
        EXPECT_TRUE(fs::is_regular_file(Installed(file))) << file;

    // Each window program has a desktop entry whose icon the package holds;
    // ostrel's names the types that the package defines.
    for (const char* program : {"ostrel", "ostrel-classic", "tamsic"}) {
        const std::string entry =
            test::TempDir::read(Installed("/usr/share/applications/" + std::string(program) + ".desktop"));
        const std::string icon = KeyOf(entry, "Icon");
        EXPECT_TRUE(fs::is_regular_file(Installed("/usr/share/icons/hicolor/scalable/apps/" + icon + ".svg")))
            << program << " Icon=" << icon;
        EXPECT_EQ(KeyOf(entry, "Exec").rfind(program, 0), 0u) << entry;
    }
    const std::string types =
        KeyOf(test::TempDir::read(Installed("/usr/share/applications/ostrel.desktop")), "MimeType");
    const std::string mime = test::TempDir::read(Installed("/usr/share/mime/packages/ostrel.xml"));
    for (const char* extension : {"bin", "qpb", "e2p", "cus"}) {
        const std::string type = std::string("application/x-ostrel-") + extension;
        EXPECT_NE(types.find(type + ";"), std::string::npos) << types;
        EXPECT_NE(mime.find("type=\"" + type + "\""), std::string::npos) << type;
    }

    // Binaries without their symbols; the font of tamsic's captions comes along.
    for (const char* program : {"ostrel", "ostrel-sim", "ostrel-classic", "tamsic"})
        EXPECT_NE(Shell("readelf -S --wide " + Installed("/usr/bin/") + program + " | grep -E '\\.symtab|\\.debug_'"),
                  0)
            << program << " is not stripped";
    EXPECT_EQ(Shell("dpkg-deb -f " + Deb() + " Depends | grep -q fonts-wqy-zenhei"), 0);
}

TEST(PackageLayout, TheServiceFileStartsThePackagedProgram) {
    const std::string service = test::TempDir::read(Installed("/usr/share/dbus-1/services/ostrel.application.service"));
    EXPECT_EQ(KeyOf(service, "Name"), "ostrel.application");
    EXPECT_EQ(KeyOf(service, "Exec"), "/usr/bin/ostrel -Embedding");
}

TEST_F(PackageUser, TheConsoleDownloadsFromThePackagedDataAndWritesOnlyIntoHome) {
    test::SimProcess sim(BootRomModule());
    MapCom1("ostrel", sim.url());
    const fs::file_time_type binTime = fs::last_write_time(Installed("/usr/bin"));
    test::OstrelProcess run("",
                            {"-Console", "-NoBanner", "-NoWarnings", "-COM", "COM1", "-PATH", kSample, "-BIN",
                             "sample.qpb", "-AutoStart", "-C", "1"},
                            Installed("/usr/bin/ostrel"));
    EXPECT_EQ(run.finish(), 0) << run.errors();
    EXPECT_NE(run.errors().find("Process successful"), std::string::npos) << run.errors();
    sim.stop();
    EXPECT_TRUE(Flash() == SampleFlash());
    // The result files of the -C run went to the configuration directory.
    EXPECT_EQ(test::TempDir::read(Config("ostrel") + "/Exit.trc"), "1");
    EXPECT_EQ(fs::last_write_time(Installed("/usr/bin")), binTime) << "nothing written beside the program";
    EXPECT_FALSE(fs::exists(Installed("/usr/share/ostrel/Ostrel.ini")));
}

TEST_F(PackageUser, TheWindowDownloadsUnderAVirtualDisplay) {
    test::SimProcess sim(BootRomModule());
    MapCom1("ostrel", sim.url());
    // Spread the display numbers that parallel runs start their search at.
    const std::string firstDisplay = std::to_string(100 + ::getpid() % 400);
    // A window that waits for an answer (a refused start's message box)
    // is ended after a time far beyond a download's, so that the test
    // fails rather than hangs; the display goes with the program.
    test::OstrelProcess run(
        "",
        {"-a", "-n", firstDisplay, "/usr/bin/timeout", "120", Installed("/usr/bin/ostrel"), "-NoBanner", "-NoWarnings",
         "-COM", "COM1", "-PATH", kSample, "-BIN", "sample.qpb", "-AutoStart", "-AutoQuit"},
        "/usr/bin/xvfb-run");
    EXPECT_EQ(run.finish(), 0) << run.errors();
    sim.stop();
    EXPECT_TRUE(Flash() == SampleFlash()) << run.errors();
}

TEST_F(PackageUser, TheClassicConsoleDownloadsWithThePackagedRamPrograms) {
    test::SimProcess sim({"--personality", "classic-rom", "--output-dir", out_.path().string()});
    MapCom1("ostrel-classic", sim.url());
    const test::Bytes image = test::Pattern(3000, 7);
    work_.write("fw.bin", std::string(image.begin(), image.end()));
    test::OstrelProcess run(
        "", {"-Console", "-COM", "COM1", "-PATH", work_.path().string(), "-BIN", "fw.bin", "-AutoStart"},
        Installed("/usr/bin/ostrel-classic"));
    EXPECT_EQ(run.finish(), 0) << run.errors();
    EXPECT_NE(run.errors().find("COM1: [0] Process successful"), std::string::npos) << run.errors();
    sim.stop();
    EXPECT_EQ(Flash().substr(0, image.size()), std::string(image.begin(), image.end()));
}

// A file of the packaged name in the configuration directory is the one
// read (the packaged ones download, above): a builtin archive that is no
// archive, a set of RAM programs that lacks the second one.
TEST_F(PackageUser, FilesInTheConfigurationDirectoryTakePrecedence) {
    test::SimProcess sim(BootRomModule());
    MapCom1("ostrel", sim.url());
    home_.write(".config/ostrel/builtins.qpf", "not an archive");
    test::OstrelProcess ostrel(
        "",
        {"-Console", "-NoBanner", "-NoWarnings", "-COM", "COM1", "-PATH", kSample, "-BIN", "sample.qpb", "-AutoStart"},
        Installed("/usr/bin/ostrel"));
    EXPECT_NE(ostrel.finish(), 0);
    EXPECT_NE(ostrel.errors().find("Cannot open or read the downloader"), std::string::npos) << ostrel.errors();

    MapCom1("ostrel-classic", sim.url());
    home_.write(".config/ostrel-classic/dwlcpu1.bin", "the module maker's own");
    work_.write("fw.bin", std::string(100, 'x'));
    test::OstrelProcess classic(
        "", {"-Console", "-COM", "COM1", "-PATH", work_.path().string(), "-BIN", "fw.bin", "-AutoStart"},
        Installed("/usr/bin/ostrel-classic"));
    EXPECT_NE(classic.finish(), 0);
    EXPECT_NE(classic.errors().find("dwlcpu2.bin could not be found"), std::string::npos) << classic.errors();
}

// A private session bus whose service directory holds the packaged service
// file starts the packaged server on the first call for its name. The file
// names /usr/bin/ostrel; the copy given to the bus names the same program
// in the unpacked root.
TEST_F(PackageUser, TheBusStartsThePackagedServerOnDemand) {
    const std::string services = work_.file("services");
    fs::create_directories(services);
    std::string service = test::TempDir::read(Installed("/usr/share/dbus-1/services/ostrel.application.service"));
    service.replace(service.find("Exec=/usr/"), 10, "Exec=" + kRoot + "/usr/");
    work_.write("services/ostrel.application.service", service);
    const std::string address = "unix:path=" + work_.file("bus");
    work_.write("bus.conf",
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>" +
                    address +
                    "</listen>\n"
                    "<servicedir>" +
                    services +
                    "</servicedir>\n"
                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // The server the bus starts reaches the bus through this variable.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    test::ChildProcess bus(
        {"/usr/bin/dbus-daemon", "--config-file=" + work_.file("bus.conf"), "--nofork", "--print-address"});
    ASSERT_FALSE(bus.waitForLine([](const std::string& line) { return !line.empty(); }, 20000).empty());

    const int status = Shell("/usr/bin/python3 " OSTREL_ACTIVATE_CLIENT " " + address, work_.file("client.txt"));
    const std::string answers = test::TempDir::read(work_.file("client.txt"));
    ASSERT_EQ(status, 0) << answers;
    std::map<std::string, std::string> facts;
    std::istringstream in(answers);
    for (std::string key, value; in >> key && std::getline(in >> std::ws, value);) facts[key] = value;
    EXPECT_EQ(facts["object"], "/objects/1");
    EXPECT_EQ(facts["program"], Installed("/usr/bin/ostrel"));
    EXPECT_FALSE(facts["version"].empty());

    // Released by its only client, the server ends by itself.
    ASSERT_TRUE(facts.contains("pid")) << answers;
    const pid_t server = static_cast<pid_t>(std::stol(facts["pid"]));
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        ended = ::kill(server, 0) != 0;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(ended);
    if (!ended) ::kill(server, SIGKILL);
}

}  // namespace
}  // namespace ostrel
