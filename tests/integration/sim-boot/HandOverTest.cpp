// What the ROM starts once the program is in RAM: members of the builtin
// archive, the UART-mode downloader with the host's configuration block, and
// the refusals of the module's options at start-up.
#include <zip.h>

#include <cstdio>

#include "tests/integration/sim-boot/BootTestSupport.h"

namespace ostrel::test {
namespace {

class HandOver : public BootSimTest {
protected:
    // A ZIP archive of deflated members.
    std::string archive(const std::vector<std::pair<std::string, Bytes>>& members) {
        // The name is fixed, so a second call in the same test replaces the first archive.
        const std::string path = dir.file("builtins.qpf");
        zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        for (const auto& [name, bytes] : members) {
            zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION);
            zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
            zipCloseFileInZip(zip);
        }
        // Closing writes the archive's central directory, without which the simulator could not
        // list the members; it has to happen before the path is handed to start().
        zipClose(zip, nullptr);
        return path;
    }

    // Takes a freshly started family 8 ROM from its wake-up to the end of the program. The
    // acknowledgement of the speed packet is still read at 2400; the port changes to 115200, rate
    // code 7, before the first block goes out.
    void bootFamily8With(const Bytes& program) {
        port->setFormat(2400);
        exchange({0x28}, NAK);
        exchange(counted({0x53, 7, 0x43, 0x01}), ACK);
        port->setFormat(115200);
        sendInBlocks(program);
    }
};

TEST_F(HandOver, UploaderMemberOfTheBuiltinArchiveStarts) {
    const Bytes uploader = programBytes(120, 30);
    start({"--family", "8", "--builtins",
           archive({{"DWLDER_KITE.BIN", programBytes(150, 31)},
                    {"uplder_kite.bin", uploader},
                    {"dwlder_lark.bin", programBytes(10, 32)}})});
    bootFamily8With(uploader);
    expectDownloaderAt115200();
    EXPECT_NE(commandLog().find("boot: uploader uplder_kite.bin running in external RAM (120 bytes)"),
              std::string::npos);
}

TEST_F(HandOver, UartModeDownloaderMayCarryTheHostsConfigurationBlock) {
    const Bytes downloader = programBytes(300, 12);
    struct Case {
        const char* mark;
        const char* logged;
    };
    for (const Case& c : {Case{"PART", " with a configuration block running in internal RAM (300 bytes)"},
                          Case{"XXXX", "boot: halted: "}}) {
        SCOPED_TRACE(c.mark);
        // With a first stage of length 0 the chip requests no words, so its two acknowledgements
        // are followed directly by 0xF0 below.
        start({"--family", "11", "--first-stage-length", "0", "--expect-downloader", file("tern.bin", downloader)});
        Bytes patched = downloader;
        // The mark fills bytes 8 to 11 and the 0x5A run bytes 12 to 275. Bytes 0 to 7 and 276 to
        // 299 stay as in the expected file, and so does the length of 300. Both cases carry the
        // same fill, so the mark alone decides between a start and a halt.
        std::copy(c.mark, c.mark + 4, patched.begin() + 8);
        std::fill(patched.begin() + 12, patched.begin() + 12 + 264, 0x5A);
        port->setFormat(115200);
        port->write(little32(4));
        ASSERT_EQ(read(6), concat({ACK, ACK}, little32(0xF0)));
        exchange(counted({0x53, 7, 0x43, 0x01}), ACK);
        sendInBlocks(patched);
        expectSilence();
        const std::string log = commandLog();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

// Uses no fixture: the simulator is expected to exit by itself, so it is run through a shell and
// judged by its exit status and output.
TEST(BootRomOptions, FaultyOptionsStopTheSimulatorWithAMessage) {
    struct Case {
        std::string options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "--family: expected one of 1, 2, 3, 4, 5, 7, 8, 10, 11, 12"},
        {"--family 6", "--family: expected one of 1, 2, 3, 4, 5, 7, 8, 10, 11, 12, got \"6\""},
        {"--family 8 --builtins /nonexistent/builtins.qpf", "--builtins: cannot open the archive"},
        {"--family 8 --expect-downloader /nonexistent/d.bin", "--expect-downloader: cannot read"},
        {"--family 8 --rom-fault slow@block", "--rom-fault \"slow@block\": expected ACTION@KIND"},
        {"--family 8 --rom-fault refuse@block=0", "--rom-fault \"refuse@block=0\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // popen() captures standard output alone, so standard error is joined to it to catch the
        // message wherever it is printed.
        const std::string command = SimProcess::programPath() + " --personality boot-rom " + c.options + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        // The output is read to its end before pclose() waits for the process, so the simulator
        // cannot block on a full pipe.
        std::string output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 2);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

}  // namespace
}  // namespace ostrel::test
