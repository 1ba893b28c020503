#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <regex>

#include "core/Messages.h"
#include "package/archive/pack/QpfPack.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OstrelProcess.h"
#include "tests/support/BinaryFiles.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WatchedPort.h"

#include <zlib.h>

namespace ostrel {
namespace {

class DownloadRunTest : public ::testing::Test {
protected:
    // home_ is a member, so it already exists when this body runs. The link gives the program the
    // same builtin archive that Modules() names to the simulator.
    DownloadRunTest() { std::filesystem::create_symlink(OSTREL_BUILTINS, home_.file("builtins.qpf")); }

    // Ports.ini with COM1, COM2, ... leading to the given targets.
    void MapPorts(const std::vector<std::string>& targets) {
        // Numbering follows the vector, so targets[0] becomes COM1 and targets[2] becomes COM3.
        // The file is written whole each time, which lets a loop map a new simulator for each
        // case.
        std::string map = "[Ports]\n";
        for (std::size_t i = 0; i < targets.size(); ++i) map += "COM" + std::to_string(i + 1) + "=" + targets[i] + "\n";
        home_.write("Ports.ini", map);
    }

    // `directory`: where the program starts, when not the test's own.
    test::OstrelProcess Start(std::vector<std::string> args, const std::string& directory = {}) {
        args.insert(args.begin(), {"-Console", "-NoBanner"});
        return test::OstrelProcess(home_.path().string(), args, OSTREL_PROGRAM, directory);
    }

    std::string Home(const std::string& name) const { return home_.file(name); }

    // Modules whose boot ROM takes the downloader of the builtin archive and
    // write their flash image into the output directory; `perModule` adds
    // options to single modules.
    std::vector<std::string> Modules(std::size_t count, const std::vector<std::vector<std::string>>& perModule = {}) {
        std::vector<std::string> args{"--personality", "boot-rom", "--after-reset", "boot-rom",
                                      "--family",      "8",        "--builtins",    OSTREL_BUILTINS,
                                      "--flash-size",  "256K",     "--output-dir",  out_.path().string()};
        for (std::size_t i = 0; i < count; ++i) {
            args.push_back("--module");
            if (i < perModule.size()) args.insert(args.end(), perModule[i].begin(), perModule[i].end());
        }
        return args;
    }
    static std::vector<std::string> Urls(const test::SimProcess& sim) {
        std::vector<std::string> urls;
        for (std::size_t i = 0; i < sim.ports().size(); ++i) urls.push_back(sim.url(i));
        return urls;
    }

    // The sample binary package: its image goes to 0x10000 of an erased flash.
    static std::string ExpectedFlash(std::size_t flashSize) {
        // Untouched bytes stay 0xFF, so comparing with this also catches writes outside the image.
        // The package's first 128 bytes are its header and never reach the flash. The replacement
        // keeps the length only if the image fits: 65536 bytes at 0x10000 end at 0x20000, inside a
        // flash of 0x40000.
        std::string flash(flashSize, '\xFF');
        const std::string image = test::TempDir::read(std::string(OSTREL_SAMPLE_DIR) + "/sample.qpb").substr(128);
        flash.replace(0x10000, image.size(), image);
        return flash;
    }
    std::string Output(const std::string& name) const { return test::TempDir::read(out_.file(name)); }

    // The JSON Lines of a -Json run, each an object.
    static std::vector<QJsonObject> JsonEvents(const std::string& output) {
        std::vector<QJsonObject> events;
        for (const QByteArray& line : QByteArray::fromStdString(output).split('\n')) {
            if (line.isEmpty()) continue;
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            EXPECT_TRUE(document.isObject()) << line.toStdString();
            events.push_back(document.object());
        }
        return events;
    }

    test::TempDir home_{"download-home"};
    test::TempDir out_{"download-out"};
};

// Names COM1, so it only fits runs with a single port or where the first port is the one that
// breaks off.
const std::string kPartialImage = "COM1: the flash holds a partial image; download again before using the module";

// Appended to a test's own options to download the sample package; -PATH is what lets the bare
// file name be found.
const std::string kSampleArgs[] = {"-PATH", OSTREL_SAMPLE_DIR, "-BIN", "sample.qpb"};

TEST_F(DownloadRunTest, TheDefaultPackageWritesTheImageAfterErasing) {
    test::SimProcess sim(Modules(1));
    MapPorts(Urls(sim));
    std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-COM", "COM1", "-EraseObj"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    auto run = Start(args);
    EXPECT_EQ(run.finish(), 0);
    EXPECT_NE(run.errors().find("[ERR 000000@01] Process successful ("), std::string::npos) << run.errors();
    EXPECT_EQ(run.errors().find("partial image"), std::string::npos) << run.errors();
    sim.stop();
    // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, which would print both 256 KiB
    // images on a mismatch.
    EXPECT_TRUE(Output("module0.flash.bin") == ExpectedFlash(256 * 1024));
    const std::string commands = Output("module0.commands.txt");
    // Offsets in the log stand for time. A missing ERASE_OBJ gives npos, the largest value, so
    // that fails the comparison as well.
    EXPECT_LT(commands.find("10 ERASE_OBJ"), commands.find("stream 65536 bytes to flash at 0x00010000")) << commands;
}

// A name with a directory part is used as it is, without -PATH; a bare name
// is looked up in the working directory.
TEST_F(DownloadRunTest, NamesWithADirectoryPartAreUsedAsTheyAre) {
    const std::string sample = std::string(OSTREL_SAMPLE_DIR) + "/sample.qpb";
    const std::string relative = std::filesystem::relative(sample).string();
    // Without a slash the relative name would count as a bare one and the case would test
    // something else. This holds as long as the tests do not run inside the sample directory
    // itself.
    ASSERT_NE(relative.find('/'), std::string::npos);
    for (const std::string& name : {sample, relative, "./" + relative}) {
        SCOPED_TRACE(name);
        test::SimProcess sim(Modules(1));
        MapPorts(Urls(sim));
        // -PATH points to the home directory, which holds no sample.qpb, so the run can only
        // succeed if -PATH is not put in front of the name.
        auto run = Start({"-AutoStart", "-NoWarnings", "-COM", "COM1", "-PATH", Home(""), "-BIN", name});
        EXPECT_EQ(run.finish(), 0) << run.errors();
        sim.stop();
        EXPECT_TRUE(Output("module0.flash.bin") == ExpectedFlash(256 * 1024));
    }
}

// A first run from a folder of the user's, without Ostrel.ini or -PATH:
// the working directory is that folder, and each way of naming the file
// finds it there, for the checks and for the job alike.
TEST_F(DownloadRunTest, AFirstRunInTheUsersFolderFindsTheFileHoweverItIsNamed) {
    const test::TempDir user("user-folder");
    std::filesystem::create_directories(user.file("fw"));
    std::filesystem::create_directories(user.file("work"));
    std::filesystem::copy_file(std::string(OSTREL_SAMPLE_DIR) + "/sample.qpb", user.file("fw/sample.qpb"));
    struct Case {
        std::string folder;
        std::string name;
    };
    for (const Case& c : {Case{"fw", "sample.qpb"}, Case{"fw", "./sample.qpb"}, Case{"work", "../fw/sample.qpb"},
                          Case{"work", user.file("fw/sample.qpb")}}) {
        SCOPED_TRACE(c.folder + ": " + c.name);
        test::SimProcess sim(Modules(1));
        MapPorts(Urls(sim));
        auto run = Start({"-COM", "COM1", "-BIN", c.name, "-AutoStart", "-NoWarnings"}, user.file(c.folder));
        EXPECT_EQ(run.finish(), 0) << run.errors();
        sim.stop();
        EXPECT_TRUE(Output("module0.flash.bin") == ExpectedFlash(256 * 1024));
        EXPECT_FALSE(std::filesystem::exists(Home("Ostrel.ini")));
    }
}

TEST_F(DownloadRunTest, PreflightRefusalsEndWithTwoBeforeThePortOpens) {
    const test::TempDir files("preflight");
    files.write("empty.bin", "");
    files.write("good.e2p", "WX 300 4 0\n1 -2 %s8\n");
    files.write("bad.e2p", "WX 300 4 0\n1 -2 %s8\n@@\n");
    files.write("big.e2p", "WX 300 4 0\n1 -2 %s8\nWBig 301 250 0\nHello %ascii\n");
    files.write("notzip.qpk", "not an archive");
    std::ostringstream packErrors;
    files.write("control", "corvane package[1.0] named \"broken\"\n{\n file: ;\n");
    ASSERT_EQ(QpfPack({files.file("broken.qpk"), "control=" + files.file("control")}, packErrors), 0)
        << packErrors.str();
    const std::string dir = files.path().string();
    struct Case {
        std::vector<std::string> args;
        std::string settings;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{"-BIN", "missing.bin"}, "", "Cannot open file " + dir + "/missing.bin: No such file or directory"},
             {{"-BIN", "empty.bin"}, "", "empty.bin is empty"},
             {{"-BIN", "sample.qpb", "-e", "good.e2p;bad.e2p"}, "", "While parsing " + dir + "/bad.e2p, at line "},
             {{"-BIN", "sample.qpb", "-e", "big.e2p"},
              "",
              "While parsing " + dir + "/big.e2p, at line 4: the parameter Big is too large to send: 250 data bytes"},
             {{"-BIN", "notzip.qpk"}, "", dir + "/notzip.qpk: "},
             {{"-BIN", "broken.qpk"}, "", "The package of " + dir + "/broken.qpk does not parse: "},
             {{"-BIN", "sample.qpb", "-r", "fast"}, "", "The rate fast is not a speed in bits per second"},
             {{"-BIN", "sample.qpb"},
              "[Download]\nRate=\n",
              "The rate setting is empty: set \"Rate\" in " + Home("Ostrel.ini")},
             {{"-BIN", "sample.qpb", "-r", "12345"},
              "[Download]\nRate=115200\nCPU Type=1\n",
              "The rate 12345 is not one the boot ROM of Alder takes: 2400, 4800, 9600, 19200, 38400, 57600, "
              "115200, 230400, 460800"},
             {{"-BIN", "sample.qpb"},
              "[Download]\nRate=921600\nCPU Type=13\n",
              "The rate 921600 is not one the boot ROM of Nutmeg takes: "},
             {{"-BIN", "sample.qpb", "-C", "0"}, "", "-C 0 is outside 1..254"},
             {{"-BIN", "sample.qpb", "-C", "255"}, "", "-C 255 is outside 1..254"},
         }) {
        SCOPED_TRACE(c.message);
        std::filesystem::copy_file(std::string(OSTREL_SAMPLE_DIR) + "/sample.qpb", files.file("sample.qpb"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(Home("Ostrel.ini"));
        if (!c.settings.empty()) home_.write("Ostrel.ini", c.settings);
        test::WatchedPort port;
        MapPorts({port.url()});
        std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-COM", "COM1", "-PATH", dir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto run = Start(args);
        EXPECT_EQ(run.finish(), 2) << run.errors();
        EXPECT_NE(run.errors().find(c.message), std::string::npos) << run.errors();
        EXPECT_FALSE(port.connected());
    }
}

// A console run that would start nothing, or a job that would do nothing,
// says why and ends with 2; the module's port is never opened.
TEST_F(DownloadRunTest, RunsThatWouldDoNothingEndWithTwoAndLeaveThePortAlone) {
    const test::TempDir user("idle-folder");
    std::filesystem::copy_file(std::string(OSTREL_SAMPLE_DIR) + "/sample.qpb", user.file("sample.qpb"));
    const std::string gone = user.file("gone");
    struct Case {
        std::vector<std::string> args;
        std::string settings;
        std::string message;
    };
    const std::string notStarted = "No download was started: ";
    for (const Case& c : std::vector<Case>{
             {{"-COM", "COM1", "-BIN", "sample.qpb"}, "", notStarted + "-AutoStart (or the AutoStart setting)"},
             {{"--port", "COM1", "write_flash", "sample.qpb"}, "", notStarted},
             {{"-COM", "COM1", "-BIN", "sample.qpb", "-C", "many"}, "", notStarted + "-C many names no port count"},
             {{"-COM", "COM1", "-BIN", "sample.qpb", "-AutoStart"},
              "",
              notStarted + "a start warning was not confirmed"},
             {{"-COM", "COM1", "-AutoStart", "-NoWarnings"}, "", "Nothing to download, erase or upload: "},
             {{"-COM", "COM1", "-AutoStart", "-NoWarnings", "-PATH", gone, "-BIN", "sample.qpb"},
              "",
              "The working directory " + gone + " does not exist"},
             {{"-COM", "COM1", "-AutoStart", "-NoWarnings", "-BIN", user.file("sample.qpb")},
              "[Download]\nWorking Dir=" + gone + "\n",
              "The working directory " + gone + " does not exist"},
         }) {
        SCOPED_TRACE(c.message);
        std::filesystem::remove(Home("Ostrel.ini"));
        if (!c.settings.empty()) home_.write("Ostrel.ini", c.settings);
        test::WatchedPort port;
        MapPorts({port.url()});
        std::vector<std::string> args = c.args;
        // A start address makes the start warning ask (and nobody answers).
        if (c.message.find("start warning") != std::string::npos) args.insert(args.end(), {"-L", "100"});
        auto run = Start(args, user.path().string());
        EXPECT_EQ(run.finish(), 2) << run.errors();
        EXPECT_NE(run.errors().find(c.message), std::string::npos) << run.errors();
        EXPECT_FALSE(port.connected());
    }
}

TEST_F(DownloadRunTest, ASimultaneousRunMarksEverySuccessfulPort) {
    test::SimProcess sim(Modules(4, {{}, {}, {"--reply", "0x31=fail"}, {}}));
    MapPorts(Urls(sim));
    std::vector<std::string> args{"-C", "4"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    auto run = Start(args);
    EXPECT_EQ(run.finish(), 1) << "one port failed";
    EXPECT_EQ(test::TempDir::read(Home("Dwl.trc")), "Exit Code: b") << run.errors();
    EXPECT_EQ(test::TempDir::read(Home("Exit.trc")), "b");
    // The line's first four digits are the package line that failed.
    EXPECT_NE(run.errors().find("A1@03] " + MessageOf(161)), std::string::npos) << run.errors();
    EXPECT_TRUE(run.errors().ends_with("\n3 of 4 succeeded; failed: COM3 (161 " + MessageOf(161) + ")\n"))
        << run.errors();
    sim.stop();
    EXPECT_TRUE(Output("module3.flash.bin") == ExpectedFlash(256 * 1024));
}

// Every line of stdout is one JSON object; the failing port shows in its
// result and in the summary.
TEST_F(DownloadRunTest, JsonEventsOfASimultaneousRunParseAndAddUp) {
    test::SimProcess sim(Modules(4, {{}, {}, {"--reply", "0x31=fail"}, {}}));
    MapPorts(Urls(sim));
    std::vector<std::string> args{"-C", "4", "-Json"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    auto run = Start(args);
    EXPECT_EQ(run.finish(), 1);
    const std::vector<QJsonObject> events = JsonEvents(run.output());
    ASSERT_FALSE(events.empty());
    std::map<std::string, std::vector<QJsonObject>> byKind;
    for (const QJsonObject& event : events) byKind[event["event"].toString().toStdString()].push_back(event);
    EXPECT_EQ(byKind["start"].size(), 4u);
    ASSERT_EQ(byKind["result"].size(), 4u);
    for (const QJsonObject& result : byKind["result"]) {
        const bool failing = result["port"].toString() == "COM3";
        EXPECT_EQ(result["code"].toInt() != 0, failing) << result["line"].toString().toStdString();
        EXPECT_TRUE(result["line"].toString().startsWith("[ERR "));
        EXPECT_GE(result["elapsed"].toDouble(), 0.0);
        EXPECT_TRUE(result["partial"].isBool());
        if (!failing) {
            EXPECT_GT(result["bytes"].toInteger(), 65536);
        }
    }
    EXPECT_FALSE(byKind["phase"].empty());
    EXPECT_FALSE(byKind["progress"].empty());
    for (const QJsonObject& progress : byKind["progress"]) {
        EXPECT_GE(progress["percent"].toInt(), 0);
        EXPECT_LE(progress["percent"].toInt(), 100);
        EXPECT_GE(progress["bytesPerSecond"].toInteger(), 0);
    }
    ASSERT_FALSE(byKind["target"].empty());
    EXPECT_FALSE(byKind["target"].front()["flash"].toString().isEmpty());
    const QJsonObject summary = events.back();
    EXPECT_EQ(summary["event"].toString(), "summary");
    EXPECT_EQ(summary["ports"].toInt(), 4);
    EXPECT_EQ(summary["succeeded"].toInt(), 3);
    EXPECT_EQ(summary["failed"].toInt(), 1);
}

// The result carries the job's phases in the order they ran, each starting
// where the one before ended; what the host sent in them adds up to what
// the module received, and what it read to no more than the module sent
// (bytes purged unread are not read). -Timing prints the same as a table.
TEST_F(DownloadRunTest, PhasesOfTheResultAddUpToWhatTheModuleSaw) {
    const std::string report = out_.file("report.jsonl");
    std::vector<std::string> simArgs = Modules(1);
    simArgs.insert(simArgs.begin(), {"--report", report});
    test::SimProcess sim(simArgs);
    MapPorts(Urls(sim));
    std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-COM", "COM1", "-EraseObj", "-Json", "-Timing"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    auto run = Start(args);
    ASSERT_EQ(run.finish(), 0) << run.errors();
    sim.stop();

    QJsonObject result;
    for (const QByteArray& line : QByteArray::fromStdString(run.output()).split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event["event"].toString() == "result") result = event;
    }
    std::vector<std::string> names;
    double end = 0;
    std::int64_t sent = 0, received = 0;
    for (const QJsonValue& value : result["phases"].toArray()) {
        const QJsonObject phase = value.toObject();
        names.push_back(phase["name"].toString().toStdString());
        if (names.back() == "stream") {
            EXPECT_EQ(phase["file"].toString(), "sample.qpb");
            EXPECT_GT(phase["sent"].toInteger(), 65536);
        }
        EXPECT_NEAR(phase["start"].toDouble(), end, 0.0015) << names.back();
        EXPECT_GE(phase["seconds"].toDouble(), 0.0);
        end = phase["start"].toDouble() + phase["seconds"].toDouble();
        sent += phase["sent"].toInteger();
        received += phase["received"].toInteger();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"wake-up", "ROM speed", "downloader load", "handshake",
                                               "target variables", "erase", "stream", "closing", "reset"}));

    const QJsonObject session =
        QJsonDocument::fromJson(QByteArray::fromStdString(test::TempDir::read(report))).object();
    EXPECT_EQ(sent, session["fromHost"].toInteger()) << test::TempDir::read(report);
    EXPECT_GT(received, 0);
    EXPECT_LE(received, session["toHost"].toInteger()) << test::TempDir::read(report);
    EXPECT_GT(session["streamTurnaround"].toObject()["count"].toInt(), 0);
    // Every byte between 2400 and 921600 bit/s, 10 or 11 bits each.
    const double bytes = static_cast<double>(session["fromHost"].toInteger() + session["toHost"].toInteger());
    EXPECT_GE(session["lineSeconds"].toDouble(), bytes * 10 / 921600) << test::TempDir::read(report);
    EXPECT_LE(session["lineSeconds"].toDouble(), bytes * 11 / 2400) << test::TempDir::read(report);
    EXPECT_GT(session["quietSeconds"].toDouble(), 0.0) << test::TempDir::read(report);

    const std::regex total("\\n  total +0\\.000 +[0-9.]+ +" + std::to_string(sent) + " +" + std::to_string(received) +
                           "\\n");
    EXPECT_NE(run.errors().find("COM1 phases:\n"), std::string::npos) << run.errors();
    EXPECT_TRUE(std::regex_search(run.errors(), total)) << run.errors();
}

// 64 ports at once, 8 of them failing each its own way (nothing listening,
// a module that vanishes mid-stream, a line that corrupts every data frame,
// a flash too small for the file, a refused rate, a refused hello, a flash
// write error, a boot ROM that never wakes): the other 56 end with success
// and the expected flash.
TEST_F(DownloadRunTest, SixtyFourPortsWithEightFailingLeaveTheOthersUnaffected) {
    constexpr int kPorts = 64;
    constexpr int kUnheard = 5;
    const std::map<int, std::vector<std::string>> failing{{kUnheard, {}},
                                                          {12, {"--fault", "dead@data=20"}},
                                                          {19, {"--fault", "corrupt-rx@data=3+*"}},
                                                          {26, {"--flash-size", "32K"}},
                                                          {33, {"--reply", "0x51=cantdo"}},
                                                          {40, {"--refuse-hello"}},
                                                          {47, {"--fault", "store-fail@data=2"}},
                                                          {54, {"--rom-never-wakes"}}};
    std::vector<int> served;
    std::vector<std::vector<std::string>> perModule;
    for (int port = 1; port <= kPorts; ++port) {
        if (port == kUnheard) continue;
        served.push_back(port);
        const auto f = failing.find(port);
        perModule.push_back(f == failing.end() ? std::vector<std::string>{} : f->second);
    }
    test::SimProcess sim(Modules(served.size(), perModule));
    std::vector<std::string> targets(kPorts);
    for (std::size_t i = 0; i < served.size(); ++i) targets[served[i] - 1] = sim.url(i);
    {
        const test::WatchedPort closed;  // its address, with nothing listening once it is gone
        targets[kUnheard - 1] = closed.url();
    }
    MapPorts(targets);
    home_.write("Ostrel.ini", "[Download]\nRate=115200\n[Advanced]\nTry Number=2\n");
    std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-C", std::to_string(kPorts), "-Json"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    auto run = Start(args);
    EXPECT_EQ(run.finish(), 1) << run.errors();
    sim.stop();

    std::map<int, QJsonObject> results;
    for (const QJsonObject& event : JsonEvents(run.output())) {
        if (event["event"].toString() == "result") results[event["port"].toString().mid(3).toInt()] = event;
    }
    ASSERT_EQ(results.size(), static_cast<std::size_t>(kPorts));
    const std::string expected = ExpectedFlash(256 * 1024);
    for (std::size_t i = 0; i < served.size(); ++i) {
        const int port = served[i];
        if (failing.count(port) != 0) continue;
        SCOPED_TRACE("COM" + std::to_string(port));
        EXPECT_EQ(results[port]["code"].toInt(), 0) << results[port]["line"].toString().toStdString();
        EXPECT_TRUE(Output("module" + std::to_string(i) + ".flash.bin") == expected);
    }
    for (const auto& [port, options] : failing) {
        EXPECT_NE(results[port]["code"].toInt(), 0) << "COM" << port;
    }
}

// The program's stderr on a pseudo-terminal of 70 columns that shrinks to 50
// once the first bar shows: no bar is wider than 70, the last one (drawn
// seconds after the resize) fits 50, and the bars show speed, elapsed time
// and time left.
TEST_F(DownloadRunTest, TerminalBarsFollowTheWidthAndShowTheirFigures) {
    // The slowed flash keeps the download running long enough for bars to be drawn after the
    // resize.
    test::SimProcess sim(Modules(1, {{"--slow-flash", "4:25"}}));
    MapPorts(Urls(sim));
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // The width is set before the program starts, so its first bar already finds 70 columns.
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 70;
    ::ioctl(master, TIOCSWINSZ, &size);
    // ptsname returns a pointer to a static buffer, so the name is copied at once.
    const std::string terminal = ::ptsname(master);

    std::vector<std::string> args{OSTREL_PROGRAM, "-NoBanner", "-AutoStart", "-NoWarnings", "-COM", "COM1"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must not be changed or resized until
    // posix_spawn has returned.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string homeVariable = "OSTREL_HOME=" + home_.path().string();
    std::string scaleVariable = test::TimeoutScaleVariable();
    // This is the program's entire environment; nothing is inherited from the test process.
    char* envp[] = {homeVariable.data(), scaleVariable.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The device side is opened by the child alone. When the program ends, its last descriptor
    // closes and the read on the master below fails, which ends the loop; a copy held open here
    // would keep it waiting. O_NOCTTY keeps the terminal from becoming the controlling one.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Read until the program closes the terminal.
    std::string screen;
    bool resized = false;
    for (;;) {
        pollfd entry{master, POLLIN, 0};
        // Both a poll error and 60 seconds without output end the reading.
        if (::poll(&entry, 1, 60000) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        screen.append(buffer, static_cast<std::size_t>(n));
        // Searches everything read so far, so a marker split between two reads is still found. The
        // flag limits the resize to one.
        if (!resized && screen.find("COM1 [") != std::string::npos) {
            size.ws_col = 50;
            ::ioctl(master, TIOCSWINSZ, &size);
            resized = true;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;

    // Removes escape sequences and carriage returns so that only printed characters count towards
    // the width: "\x1b[2K\rCOM1 [" becomes "COM1 [".
    const std::regex control("\x1b\\[[0-9;]*[A-Za-z]|\r");
    bool figures = false;
    std::string last;
    std::istringstream lines(screen);
    for (std::string raw; std::getline(lines, raw);) {
        const std::string line = std::regex_replace(raw, control, "");
        const std::size_t bar = line.find("COM1 [");
        if (bar == std::string::npos) continue;
        last = line.substr(bar);
        // size() counts bytes, which equals columns as long as the bar is plain ASCII. The limit
        // stays 70 for every bar because those drawn before the resize may use the full width.
        EXPECT_LE(last.size(), 70u) << last;
        // One bar showing both speed and time left is enough, but both have to be in the same bar.
        figures = figures || (last.find("B/s ") != std::string::npos && last.find(" left") != std::string::npos);
    }
    EXPECT_TRUE(figures) << screen;
    // `last` now holds the final bar of the run, the one that must have followed the resize.
    EXPECT_LE(last.size(), 50u) << last;
}

// Ctrl-C and SIGTERM stop the job, which still reports its result; the
// status is the shell's for the signal, so a script tells an abort from a
// failed download.
TEST_F(DownloadRunTest, AnAbortInTheMiddleOfAStreamEndsWithTheSignalsStatusAndFreesThePort) {
    test::SimProcess sim(Modules(1, {{"--slow-flash", "4:25"}}));
    MapPorts(Urls(sim));
    std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-COM", "COM1"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    auto aborted = Start(args);
    ASSERT_TRUE(aborted.waitFor("Downloading binary file")) << aborted.errors();
    aborted.signal(SIGINT);
    EXPECT_EQ(aborted.finish(), 130);
    EXPECT_NE(aborted.errors().find("01@01] " + MessageOf(1)), std::string::npos) << aborted.errors();
    // The port is free again: the next run opens it and the module, powered
    // on afresh, takes the download again.
    auto again = Start(args);
    ASSERT_TRUE(again.waitFor("Downloading binary file")) << again.errors();
    again.signal(SIGTERM);
    EXPECT_EQ(again.finish(), 143);
    EXPECT_NE(again.errors().find("01@01] " + MessageOf(1)), std::string::npos) << again.errors();
    EXPECT_EQ(again.errors().find("[ERR 000014@01]"), std::string::npos) << again.errors();
}

// Each connection to a module is a power-on: whatever the session before it
// left the module doing (a finished download, a verify's read-back, a
// command cut short by an abort, a refused region), the next one boots it
// and downloads; only the flash is kept.
TEST_F(DownloadRunTest, EverySessionIntoOneModuleBootsAndDownloadsWhateverTheLastOneLeft) {
    // The module keeps erasing its objects until the abort comes.
    test::SimProcess sim(Modules(1, {{"--reply", "0x10=plain,busy:1000000"}}));
    MapPorts(Urls(sim));
    const test::TempDir files("sessions");
    files.write("too-large.bin", std::string(300 * 1024, 'x'));
    auto session = [&](const std::string& file, const std::vector<std::string>& extra) {
        std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-COM", "COM1", "-BIN", file};
        args.insert(args.end(), {"-PATH", file == "sample.qpb" ? OSTREL_SAMPLE_DIR : files.path().string()});
        args.insert(args.end(), extra.begin(), extra.end());
        return Start(args);
    };
    auto success = session("sample.qpb", {});
    EXPECT_EQ(success.finish(), 0) << success.errors();

    auto verified = session("sample.qpb", {"-Verify"});
    EXPECT_EQ(verified.finish(), 0) << verified.errors();
    EXPECT_NE(verified.errors().find("Process successful (Flash verified)"), std::string::npos) << verified.errors();

    auto aborted = session("sample.qpb", {"-EraseObj"});
    ASSERT_TRUE(aborted.waitFor("Erasing the applicative data")) << aborted.errors();
    aborted.signal(SIGINT);
    EXPECT_EQ(aborted.finish(), 130);
    EXPECT_NE(aborted.errors().find("01@01] " + MessageOf(1)), std::string::npos) << aborted.errors();

    // The module boots after the abort and refuses a region past its flash.
    auto failed = session("too-large.bin", {});
    EXPECT_EQ(failed.finish(), 1);
    EXPECT_NE(failed.errors().find("Downloading binary file too-large.bin / Media is full"), std::string::npos)
        << failed.errors();

    auto last = session("sample.qpb", {});
    EXPECT_EQ(last.finish(), 0) << last.errors();
    sim.stop();
    EXPECT_TRUE(Output("module0.flash.bin") == ExpectedFlash(256 * 1024));
    const std::string commands = Output("module0.commands.txt");
    std::size_t hellos = 0;
    for (std::size_t at = commands.find("hello "); at != std::string::npos; at = commands.find("hello ", at + 1))
        ++hellos;
    EXPECT_EQ(hellos, 6u) << commands;  // the verify's uploader says hello too
}

TEST_F(DownloadRunTest, AModuleThatStopsAnsweringEndsWithATimeout) {
    test::SimProcess sim(Modules(1, {{"--fault", "dead@data=3"}}));
    MapPorts(Urls(sim));
    std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-COM", "COM1"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    auto run = Start(args);
    EXPECT_EQ(run.finish(), 1);
    EXPECT_NE(run.errors().find("8C@01] " + MessageOf(140)), std::string::npos) << run.errors();
    // It died after the first frames of the image were stored.
    EXPECT_NE(run.errors().find(kPartialImage), std::string::npos) << run.errors();
    // The stream's internal diagnostics stay off stderr, where every line
    // names its port (the result line by its number).
    std::istringstream lines(run.errors());
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.find("COM1") != std::string::npos || line.find("@01] ") != std::string::npos) << line;
    EXPECT_TRUE(run.errors().ends_with("\nCOM1: " + MessageOf(140) + "\n")) << run.errors();
}

// An upload leaves the module in its uploader, so each case starts with a
// fresh module that first takes the sample (the download ends with a reset).
// Its result carries the upload's phases. An upload that cannot be written
// whole (here: a disk that fills up) leaves the previous file as it was and
// says which file and why.
TEST_F(DownloadRunTest, UploadsReadTheFlashOrARegionAndRefuseARegionPastIt) {
    const std::string flash = ExpectedFlash(256 * 1024);
    const std::string common =
        "[Advanced]\nUpload=1\nUpload File Directory=" + Home("") + "\nUpload File Name=up.bin\n";
    const std::string previous = "the previous upload";
    struct Case {
        const char* what;
        std::string settings;
        std::string expected;
        ErrorCode code;
        rlim_t diskRoom;  // RLIM_INFINITY: no limit
        std::string detail;
    };
    for (const Case& c : std::vector<Case>{
             {"whole", common + "Upload Whole=1\n", flash, 0, RLIM_INFINITY, ""},
             {"region", common + "Upload Whole=0\nUpload Start Address=0x10010\nUpload Size=0x3000\n",
              flash.substr(0x10010, 0x3000), 0, RLIM_INFINITY, ""},
             {"past the flash", common + "Upload Whole=0\nUpload Start Address=0x3F000\nUpload Size=0x2000\n", "", 190,
              RLIM_INFINITY, ""},
             {"into a full disk", common + "Upload Whole=1\n", previous, 130, 128 * 1024,
              " / Cannot write into " + Home("") + "/up.bin: File too large)"}}) {
        test::SimProcess sim(Modules(1));
        MapPorts(Urls(sim));
        std::filesystem::remove(Home("Ostrel.ini"));
        std::vector<std::string> download{"-AutoStart", "-NoWarnings", "-COM", "COM1"};
        download.insert(download.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
        ASSERT_EQ(Start(download).finish(), 0);

        home_.write("Ostrel.ini", c.settings);
        home_.write("up.bin", previous);
        std::optional<test::FileSizeLimit> full;
        if (c.diskRoom != RLIM_INFINITY) full.emplace(c.diskRoom);  // the program inherits it
        auto run = Start({"-AutoStart", "-NoWarnings", "-COM", "COM1", "-r", "115200", "-Json"});
        full.reset();
        EXPECT_EQ(run.finish(), c.code == 0 ? 0 : 1) << c.what;
        std::vector<std::string> phases;
        for (const QJsonObject& event : JsonEvents(run.output()))
            for (const QJsonValue& phase : event["phases"].toArray())
                phases.push_back(phase.toObject()["name"].toString().toStdString());
        EXPECT_EQ(std::vector<std::string>(phases.end() - std::min<std::size_t>(phases.size(), 4), phases.end()),
                  (std::vector<std::string>{"uploader load", "handshake", "target variables", "upload"}))
            << c.what << "\n"
            << run.output();
        char line[32];
        std::snprintf(line, sizeof line, "[ERR 0000%02X@01]", static_cast<unsigned>(c.code));
        EXPECT_NE(run.errors().find(line), std::string::npos) << c.what << "\n" << run.errors();
        EXPECT_NE(run.errors().find(c.detail), std::string::npos) << c.what << "\n" << run.errors();
        EXPECT_TRUE(test::TempDir::read(Home("up.bin")) == c.expected) << c.what;
        for (const auto& entry : std::filesystem::directory_iterator(home_.path()))
            EXPECT_EQ(entry.path().filename().string().find("up.bin.tmp"), std::string::npos) << c.what;
    }
}

// The files of one working directory, one of each kind the program
// downloads, and where their images go in the simulated flash.
class DownloadFilesTest : public DownloadRunTest {
protected:
    static constexpr std::uint32_t kFlashSize = 256 * 1024;
    // Falls on a full minute, the smallest unit the trailer shows.
    static constexpr std::time_t kRawWritten = 1391934600;  // the trailer's date and time

    DownloadFilesTest() {
        write("raw.bin", raw_);
        ::utimbuf times{kRawWritten, kRawWritten};
        ::utime(files_.file("raw.bin").c_str(), &times);
        // Version 259, kind 1: INIT type 8, and the check value closes it; the
        // module computes its own, the image's CRC-32, for isFirmwareInstalled.
        write("app.qpb", test::Packaged(259, app_.size(), 0, 0x30000, 1, 1, AppCheckValue(), app_));
        // Options bit 0 clear: the image carries its 32-byte extension.
        write("custo.cus", test::Packaged(260, custo_.size() - 32, 1, 0x38000, 0, 0, 0, custo_));
        files_.write("params.e2p", "WX 300 4 0\n1 -2 %s8\n513 %u16\n");
        files_.write("control", kMixedPackage);
        std::ostringstream err;
        EXPECT_EQ(QpfPack({files_.file("mixed.qpk"), "control=" + files_.file("control"), files_.file("raw.bin"),
                           files_.file("app.qpb"), files_.file("params.e2p")},
                          err),
                  0)
            << err.str();
    }

    void write(const std::string& name, const test::Bytes& bytes) {
        files_.write(name, std::string(bytes.begin(), bytes.end()));
    }

    // The 28-byte trailer after a raw binary: its size and last-write time.
    std::string RawTrailer() const {
        std::tm local{};
        ::localtime_r(&kRawWritten, &local);
        char text[28];
        const int length = std::snprintf(text, sizeof text, "%zu %02d%02d%02d %02d:%02d", raw_.size(), local.tm_mon + 1,
                                         local.tm_mday, local.tm_year % 100, local.tm_hour, local.tm_min);
        std::string trailer(28, ' ');
        trailer.replace(0, length + 1, text, length + 1);
        trailer[27] = '\0';
        return trailer;
    }

    std::uint32_t AppCheckValue() const {
        return static_cast<std::uint32_t>(::crc32(0L, app_.data(), static_cast<uInt>(app_.size())));
    }
    // The closing frame of app.qpb: its check value, as the module logs it.
    std::string AppClosingFrame() const {
        const std::uint32_t check = AppCheckValue();
        char hex[16];
        std::snprintf(hex, sizeof hex, "close %02X%02X%02X%02X", check & 0xFF, (check >> 8) & 0xFF,
                      (check >> 16) & 0xFF, check >> 24);
        return hex;
    }

    // The closing frame of the raw binary: the running XOR of data and trailer.
    std::string RawClosingFrame() const {
        std::string stream(raw_.begin(), raw_.end());
        stream += RawTrailer();
        unsigned char x[4] = {};
        // Byte i goes into lane i % 4. The data is 5000 bytes, a multiple of 4, so the trailer
        // starts again at lane 0, and all 5028 bytes fill the lanes evenly.
        for (std::size_t i = 0; i < stream.size(); ++i) x[i % 4] ^= static_cast<unsigned char>(stream[i]);
        char hex[9];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", x[0], x[1], x[2], x[3]);
        return hex;
    }

    // Each image must end within kFlashSize, as the copy does not check it. Where images overlap,
    // the later entry wins. The pointers are only read during the call.
    static std::string Flash(const std::vector<std::pair<std::uint32_t, const test::Bytes*>>& images) {
        std::string flash(kFlashSize, '\xFF');
        for (const auto& [at, image] : images) std::copy(image->begin(), image->end(), flash.begin() + at);
        return flash;
    }

    // Variables, conditions, a loop, exec commands (also through a builtin
    // that reads the module's check value) and a plugin from the builtin archive.
    static constexpr const char* kMixedPackage =
        "corvane package[1.0] named \"mixed\"\n"
        "{\n"
        "integer copies = 2;\n"
        "string image = \"app.qpb\";\n"
        "file: \"builtin:nand_wren2.plg\";\n"
        "exec: ERASE_OBJ \"Erasing the applicative data\";\n"
        "RAW_BIN_ORIGIN = 0x2000;\n"
        "if (copies > 1) file: \"raw.bin\"; else file: \"never.bin\";\n"
        "if (isFirmwareInstalled(image)) call die(image, \" was there before\");\n"
        "while (copies > 1) { file: image; copies = copies - 1; }\n"
        "if (!isFirmwareInstalled(image)) call die(image, \" is missing\");\n"
        "eeprom: \"params.e2p\";\n"
        "exec: FLASH_REMAP \"Commiting the changes in flash memory\";\n"
        "}\n";

    test::TempDir files_{"download-files"};
    // The files are written from these bytes and the expected flash is built from them, so both
    // sides of a comparison share one source.
    const test::Bytes raw_ = test::Pattern(5000, 1);
    const test::Bytes app_ = test::Pattern(20000, 2);
    const test::Bytes custo_ = test::Pattern(3000 + 32, 3);
};

TEST_F(DownloadFilesTest, EachKindOfFileLeavesTheExpectedImage) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> moduleOptions;
        std::string flash;
        std::vector<std::string> logged;  // in this order in the module's command log
        std::string eeprom;
        // ERROR_LINE starts as the start address and only a failing line replaces it.
        const char* result = "[ERR 000000@01] Process successful (";
    };
    const std::string dir = files_.path().string();
    const std::vector<std::string> mixedLog{"plugin nand_wren2", "stream 5028 bytes to flash at 0x00002000",
                                            "close " + RawClosingFrame(), AppClosingFrame()};
    const std::string mixedFlash = Flash({{0x2000, &raw_}, {0x30000, &app_}});
    for (const Case& c : std::vector<Case>{
             {"raw binary at a start address",
              {"-PATH", dir, "-BIN", "raw.bin", "-L", "20000"},
              {},
              Flash({{0x20000, &raw_}}),
              {"20 INIT 000000030000138800020000FFFFFFFF", "stream 5028 bytes to flash at 0x00020000",
               "close " + RawClosingFrame()},
              "",
              "[ERR 2000000@01] Process successful ("},
             {"binary package with a check value",
              {"-PATH", dir, "-BIN", "app.qpb"},
              {},
              Flash({{0x30000, &app_}}),
              {"20 INIT 0000000800004E200003000000000000", "stream 20000 bytes to flash at 0x00030000",
               AppClosingFrame()},
              ""},
             {"customization file",
              {"-FullPathFile", files_.file("custo.cus")},
              {},
              Flash({{0x38000, &custo_}}),
              {"20 INIT 0000000400000BD80003800000000001", "close -"},
              ""},
             {"EEPROM parameters", {"-PATH", dir, "-e", "params.e2p"}, {}, Flash({}), {}, "0000012C 01FE0102\n"},
             {"package archive", {"-PATH", dir, "-BIN", "mixed.qpk"}, {}, mixedFlash, mixedLog, "0000012C 01FE0102\n"},
             {"package archive over a line that corrupts and refuses frames",
              {"-PATH", dir, "-BIN", "mixed.qpk"},
              {"--fault", "corrupt-rx@data=3", "--fault", "nak@size=2", "--fault", "corrupt-tx@frame=4"},
              mixedFlash,
              mixedLog,
              "0000012C 01FE0102\n"}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Home("Ostrel.ini"));  // no file list left from the case before
        test::SimProcess sim(Modules(1, {c.moduleOptions}));
        MapPorts(Urls(sim));
        std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-COM", "COM1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto run = Start(args);
        EXPECT_EQ(run.finish(), 0);
        EXPECT_NE(run.errors().find(c.result), std::string::npos) << run.errors();
        sim.stop();
        const std::string flash = Output("module0.flash.bin");
        const auto differs = std::mismatch(flash.begin(), flash.end(), c.flash.begin(), c.flash.end());
        EXPECT_TRUE(flash == c.flash) << "flash image differs from offset " << (differs.first - flash.begin());
        const std::string log = Output("module0.commands.txt");
        std::size_t at = 0;
        for (const std::string& line : c.logged) {
            at = log.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << " missing in\n" << log;
        }
        EXPECT_EQ(Output("module0.eeprom.txt"), c.eeprom);
    }
}

// Beside a package archive the EEPROM files of -e are not sent: one warning
// says so, and -Strict counts it before the port opens.
TEST_F(DownloadFilesTest, EepromFilesBesideAPackageGetOneWarningThatStrictCounts) {
    const std::string warning =
        "Warning: the EEPROM files params.e2p (-e) are not sent: the package mixed.qpk decides what is sent\n";
    const std::vector<std::string> args{"-AutoStart",           "-NoWarnings", "-COM",      "COM1", "-PATH",
                                        files_.path().string(), "-BIN",        "mixed.qpk", "-e",   "params.e2p"};
    {
        test::WatchedPort port;
        MapPorts({port.url()});
        std::vector<std::string> strict = args;
        strict.push_back("-Strict");
        auto run = Start(strict);
        EXPECT_EQ(run.finish(), 2) << run.errors();
        EXPECT_NE(run.errors().find(warning), std::string::npos) << run.errors();
        EXPECT_FALSE(port.connected());
    }
    test::SimProcess sim(Modules(1));
    MapPorts(Urls(sim));
    auto run = Start(args);
    EXPECT_EQ(run.finish(), 0) << run.errors();
    const std::size_t first = run.errors().find(warning);
    ASSERT_NE(first, std::string::npos) << run.errors();
    EXPECT_EQ(run.errors().find(warning, first + 1), std::string::npos) << run.errors();
}

// The target event carries the figures the module reports; the total is
// what the job will send when the files are known before it starts (a
// package naming its members), and null when only the running package
// decides (a name in a variable, a file in a loop); the bytes sent never
// pass a known total by more than the frames around the data.
TEST_F(DownloadFilesTest, JsonTargetAndTotalAreWhatTheModuleAndTheJobSay) {
    const std::string sample = OSTREL_SAMPLE_DIR;
    const auto sizeOf = [](const std::string& path) { return static_cast<qint64>(std::filesystem::file_size(path)); };
    struct Case {
        std::string dir;
        std::string file;
        std::optional<qint64> total;
    };
    for (const Case& c : {Case{sample, "sample.qpk", sizeOf(sample + "/sample.qpb") + sizeOf(sample + "/sample.e2p")},
                          Case{sample, "sample.qpb", sizeOf(sample + "/sample.qpb")},
                          Case{files_.path().string(), "mixed.qpk", std::nullopt}}) {
        SCOPED_TRACE(c.file);
        test::SimProcess sim(Modules(1, {{"--flash-id", "0x00123456", "--ram-size", "2M"}}));
        MapPorts(Urls(sim));
        auto run = Start({"-AutoStart", "-NoWarnings", "-COM", "COM1", "-PATH", c.dir, "-BIN", c.file, "-Json"});
        ASSERT_EQ(run.finish(), 0) << run.errors();
        std::map<std::string, std::vector<QJsonObject>> byKind;
        for (const QJsonObject& event : JsonEvents(run.output()))
            byKind[event["event"].toString().toStdString()].push_back(event);
        ASSERT_EQ(byKind["target"].size(), 1u) << run.output();
        const QJsonObject target = byKind["target"].front();
        EXPECT_EQ(target["id"].toInteger(), 0x00123456);
        EXPECT_EQ(target["ram"].toInteger(), 2 * 1024 * 1024);
        EXPECT_EQ(target["size"].toInteger(), 256 * 1024);
        const QJsonValue total = byKind["start"].front()["total"];
        if (!c.total) {
            EXPECT_TRUE(total.isNull()) << run.output();
            continue;
        }
        EXPECT_EQ(total.toInteger(), *c.total) << run.output();
        const qint64 framed = *c.total + *c.total / 100;
        for (const QJsonObject& progress : byKind["progress"]) {
            EXPECT_EQ(progress["total"].toInteger(), *c.total);
            EXPECT_LE(progress["bytes"].toInteger(), framed);
        }
        EXPECT_LE(byKind["result"].front()["bytes"].toInteger(), framed);
        EXPECT_GE(byKind["result"].front()["bytes"].toInteger(), *c.total - 128) << "all but a header is sent";
    }
}

// Over a line that flips the lowest bit of about 1 in 10,000 bytes from the
// host, two flips of one bit in one frame cancel in the frame check and in
// the running XOR, so the module takes an image that differs from the file.
// With -Verify the job proves what the flash holds: a raw binary is read
// back through the uploader, an image with a check value is asked for it.
class VerifyRunTest : public DownloadRunTest {
protected:
    static constexpr std::uint32_t kImageSize = 256 * 1024;
    static constexpr std::uint32_t kPackagedAt = 0x40000;

    VerifyRunTest() {
        write("image.bin", image_);
        const auto crc = static_cast<std::uint32_t>(::crc32(0L, image_.data(), static_cast<uInt>(image_.size())));
        // Version 259 with the image's CRC-32, no extension; kind 0 keeps the
        // check value off the wire, kind 1 sends it to the module.
        write("checked.qpb", test::Packaged(259, kImageSize, 0, kPackagedAt, 1, 0, crc, image_));
        write("sent.qpb", test::Packaged(259, kImageSize, 0, kPackagedAt, 1, 1, crc, image_));
    }

    void write(const std::string& name, const test::Bytes& bytes) {
        files_.write(name, std::string(bytes.begin(), bytes.end()));
    }

    struct Run {
        int status;
        std::string errors;
        std::string output;
        std::string flash;     // the image's region of the module's flash
        std::string commands;  // the module's command log
    };

    Run Download(const std::string& file, std::vector<std::string> moduleOptions, std::vector<std::string> extra) {
        moduleOptions.insert(moduleOptions.end(), {"--flash-size", "1M"});
        test::SimProcess sim(Modules(1, {moduleOptions}));
        MapPorts(Urls(sim));
        std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-PATH", files_.path().string(), "-BIN", file};
        args.insert(args.end(), extra.begin(), extra.end());
        auto process = Start(args);
        Run run{process.finish(), process.errors(), process.output(), "", ""};
        sim.stop();
        const std::uint32_t at = file.ends_with(".qpb") ? kPackagedAt : 0;
        run.flash = Output("module0.flash.bin").substr(at, kImageSize);
        run.commands = Output("module0.commands.txt");
        return run;
    }

    // The flash address of the first byte that differs from the image, if any.
    static std::optional<std::uint32_t> FirstDifference(const Run& run, std::uint32_t base) {
        const std::string image(image_.begin(), image_.end());
        const auto differs = std::mismatch(run.flash.begin(), run.flash.end(), image.begin());
        if (differs.first == run.flash.end()) return std::nullopt;
        return base + static_cast<std::uint32_t>(differs.first - run.flash.begin());
    }

    static std::string HexAddress(std::uint32_t address) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", address);
        return text;
    }

    static inline const test::Bytes image_ = test::Pattern(kImageSize, 5);
    test::TempDir files_{"verify-files"};
};

const std::vector<std::string> kNoisyLine{"--seed", "1", "--fault", "corrupt-rx@rate=0.0001", "--corrupt-lowest-bit"};

TEST_F(VerifyRunTest, AFlashThatDiffersIsReportedOnlyWithVerifyAndNeverAsSuccess) {
    const Run unverified = Download("image.bin", kNoisyLine, {"-COM", "COM1"});
    EXPECT_EQ(unverified.status, 0) << unverified.errors;
    EXPECT_NE(unverified.errors.find("[ERR 000000@01] Process successful ("), std::string::npos);
    ASSERT_TRUE(FirstDifference(unverified, 0)) << "the seeded line left no undetected corruption";

    // The same run, verified, on a -C run so that the result files are written.
    const Run verified = Download("image.bin", kNoisyLine, {"-C", "1", "-Verify", "-Json"});
    EXPECT_EQ(verified.status, 1) << verified.errors;
    const std::optional<std::uint32_t> first = FirstDifference(verified, 0);
    ASSERT_TRUE(first);
    const std::string message = "COM1: the flash differs from image.bin at " + HexAddress(*first);
    EXPECT_NE(verified.errors.find("[ERR 000061@01] " + MessageOf(97)), std::string::npos) << verified.errors;
    EXPECT_NE(verified.errors.find(message), std::string::npos) << verified.errors;
    EXPECT_EQ(verified.errors.find("Process successful"), std::string::npos) << verified.errors;
    EXPECT_NE(verified.output.find("\"event\":\"result\""), std::string::npos) << verified.output;
    EXPECT_NE(verified.output.find("\"code\":97"), std::string::npos) << verified.output;
    EXPECT_NE(verified.output.find("\"failed\":1"), std::string::npos) << verified.output;
    EXPECT_EQ(test::TempDir::read(Home("Exit.trc")), "0");  // no port succeeded
}

// A module computes GET_FWCKSUM over its flash: a kind-1 image stored with
// a difference gives another value, and the read-back then names the
// address. A module that only echoes the value the host sent (--echo-checks)
// proves nothing: the same run passes with the difference in flash.
TEST_F(VerifyRunTest, ACheckValueThatDiffersIsFollowedByAReadBack) {
    const Run run = Download("sent.qpb", kNoisyLine, {"-COM", "COM1", "-Verify"});
    const std::optional<std::uint32_t> first = FirstDifference(run, kPackagedAt);
    ASSERT_TRUE(first) << "the seeded line left no undetected corruption";
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("COM1: the flash differs from sent.qpb at " + HexAddress(*first)), std::string::npos)
        << run.errors;
    EXPECT_NE(run.commands.find("33 GET_FWCKSUM"), std::string::npos) << run.commands;
    EXPECT_NE(run.commands.find("60 UPLOAD"), std::string::npos) << run.commands;

    std::vector<std::string> echoing = kNoisyLine;
    echoing.push_back("--echo-checks");
    const Run trusted = Download("sent.qpb", echoing, {"-COM", "COM1", "-Verify"});
    EXPECT_EQ(FirstDifference(trusted, kPackagedAt), first);
    EXPECT_EQ(trusted.status, 0) << trusted.errors;
    EXPECT_EQ(trusted.commands.find("60 UPLOAD"), std::string::npos) << trusted.commands;
}

// On a line paced at its rate the host's acknowledgement of a size
// announcement is still on the line when its handshake purges: it must reach
// the uploader all the same, or the announcement comes again in place of an
// answer. A 20 KB binary ends with a short block announced by its size.
TEST_F(VerifyRunTest, ALinePacedAtItsRateIsVerifiedAndShowsADifference) {
    const test::Bytes small = test::Pattern(20 * 1024, 9);
    write("small.bin", small);
    const Run clean = Download("small.bin", {"--line-rate"}, {"-COM", "COM1", "-Verify", "-r", "115200"});
    EXPECT_EQ(clean.status, 0) << clean.errors;
    EXPECT_NE(clean.errors.find("Process successful (Flash verified)"), std::string::npos) << clean.errors;
    EXPECT_EQ(clean.flash.substr(0, small.size()), std::string(small.begin(), small.end()));

    std::vector<std::string> noisy = kNoisyLine;
    noisy.push_back("--line-rate");
    const Run differing = Download("image.bin", noisy, {"-COM", "COM1", "-Verify", "-r", "460800"});
    const std::optional<std::uint32_t> first = FirstDifference(differing, 0);
    ASSERT_TRUE(first) << "the seeded line left no undetected corruption";
    EXPECT_EQ(differing.status, 1) << differing.errors;
    EXPECT_NE(differing.errors.find("[ERR 000061@01] " + MessageOf(97)), std::string::npos) << differing.errors;
    EXPECT_NE(differing.errors.find("COM1: the flash differs from image.bin at " + HexAddress(*first)),
              std::string::npos)
        << differing.errors;
}

// An upload job lets the uploader repeat a block for ever; the read-back of
// a verify gives up after ten failed attempts at one block in a row.
TEST_F(VerifyRunTest, AFlashThatCannotBeReadBackFailsTheVerify) {
    const Run run = Download("image.bin", {"--fault", "corrupt-tx@block=3+*"}, {"-COM", "COM1", "-Verify"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_FALSE(FirstDifference(run, 0));
    EXPECT_NE(run.errors.find("[ERR 000061@01] " + MessageOf(97) +
                              " (Uploading the memory... / COM1: the flash "
                              "cannot be read back: image.bin at 0x00002000: no valid block after 10 attempts)"),
              std::string::npos)
        << run.errors;
}

TEST_F(VerifyRunTest, ACleanDownloadIsProvenByCheckValueOrReadBack) {
    struct Case {
        const char* what;
        const char* file;
        std::vector<std::string> moduleOptions;
        bool asked;     // GET_FWCKSUM was sent
        bool readBack;  // the region was read back
    };
    for (const Case& c :
         {Case{"raw binary", "image.bin", {}, false, true}, Case{"check value", "checked.qpb", {}, true, false},
          Case{"module without GET_FWCKSUM", "checked.qpb", {"--reply", "0x33=cantdo"}, true, true}}) {
        SCOPED_TRACE(c.what);
        const Run run = Download(c.file, c.moduleOptions, {"-COM", "COM1", "-Verify"});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.errors.find("[ERR 000000@01] Process successful (Flash verified)"), std::string::npos)
            << run.errors;
        EXPECT_FALSE(FirstDifference(run, 0));
        EXPECT_EQ(run.commands.find("33 GET_FWCKSUM") != std::string::npos, c.asked) << run.commands;
        EXPECT_EQ(run.commands.find("60 UPLOAD") != std::string::npos, c.readBack) << run.commands;
    }
}

}  // namespace
}  // namespace ostrel
