// Packages run against the simulated module's RAM downloader: a raw binary
// at a start address, a binary package with a header, a customization file,
// an extension medium, EEPROM parameters and plugins (one from the builtin
// archive, one loaded twice); the simulated flash must equal the expected
// image byte for byte, also over a line that corrupts and refuses frames.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "core/Exceptions.h"
#include "link/command/cvCommandChannel.h"
#include "link/frame/cvTargetLink.h"
#include "link/steps/cvJobHost.h"
#include "package/archive/Sources.h"
#include "package/interp/JobVariables.h"
#include "package/interp/cvPackageRunner.h"
#include "package/interp/cvParameterSet.h"
#include "tests/support/BinaryFiles.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/unit/steps/RecordingReporter.h"

namespace ostrel {
namespace {

using test::Bytes;
using test::Packaged;
using test::Pattern;
using test::PutLittle;

constexpr std::uint32_t kFlashSize = 0x100000;
constexpr std::uint32_t kOrigin = 0x10000;

Bytes Plugin(const std::string& name, std::uint32_t identifier, std::size_t body) {
    Bytes file(21 + name.size(), 0);
    std::copy_n("PLUG", 4, file.begin());
    file[4] = static_cast<std::uint8_t>(file.size());
    PutLittle(file, 8, 0x77, 4);
    PutLittle(file, 16, identifier, 4);
    std::copy(name.begin(), name.end(), file.begin() + 20);
    const Bytes tail = Pattern(body, 9);
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

const char* const kPackage =
    "corvane package[1.0] named \"steps\"\n"
    "{\n"
    "file: \"builtin:nand_wren2.plg\";\n"
    "file: \"tools.plg\";\n"
    "exec: tools/start (7) \"Starting the tools\";\n"
    "file: \"tools.plg\";\n"
    "file: \"fw.BIN\";\n"
    "file: \"app.qpb\";\n"
    "file: \"custo.cus\";\n"
    "file: \"gps.qpb\";\n"
    "eeprom: \"params.e2p\";\n"
    "exec: FLASH_REMAP \"Commiting the changes in flash memory\";\n"
    "}\n";

// The files of the package in a working directory, and the flash image
// they must leave.
struct Files {
    test::TempDir dir{"steps-sim"};
    Bytes flash = Bytes(kFlashSize, 0xFF);
    Bytes gps;

    Files() {
        const Bytes raw = Pattern(5000, 1);  // a raw binary at the job's start address
        write("fw.BIN", raw);
        place(kOrigin, raw);
        // Version 259, kind 1: INIT type 8, and the check value closes it.
        const Bytes app = Pattern(70000, 2);
        write("app.qpb", Packaged(259, 70000, 0, 0x40000, 1, 1, 0x12345678, app));
        place(0x40000, app);
        // Options bit 0 clear: the image carries its 32-byte extension.
        const Bytes custo = Pattern(3000 + 32, 3);
        write("custo.cus", Packaged(260, 3000, 1, 0xF0000, 0, 0, 0, custo));
        place(0xF0000, custo);
        gps = Pattern(4000, 4);
        write("gps.qpb", Packaged(258, 4000, 0x1000001, 0, 1, 0, 0, gps));
        write("tools.plg", Plugin("tools", 0x5150, 600));
        write("params.e2p",
              {'W', 'T', 'h', 'i', 'n', 'D', 'a', 'c', 'V', 'a', 'l', 'u', 'e', '\n', '5', '1', '3', '\n'});
    }

    void write(const std::string& name, const Bytes& bytes) {
        dir.write(name, std::string(bytes.begin(), bytes.end()));
    }
    void place(std::uint32_t at, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), flash.begin() + at); }
};

// One job on one simulated module.
struct SimJob {
    test::TempDir output{"steps-out"};
    test::SimProcess sim;
    std::atomic<std::int32_t> sent{0};
    cvTargetLink link;
    test::RecordingReporter reporter;
    cvCommandChannel channel{link, &reporter};
    JobContext job{DownloadOptions{}};
    cvParameterSet variables;
    cvJobHost host{link, channel, reporter, job, variables};

    SimJob(const std::string& workingDir, std::vector<std::string> arguments)
        : sim(WithOutput(std::move(arguments), output.path().string())), link(sim.url(), 115200, sent) {
        SetModuleDirectory(OSTREL_MODULE_DIR);
        link.setDefaultTimeout(2000);  // a frame the module lost is repeated without the long wait
        job.workingDir = workingDir;
        JobContext options;
        options.startAddress = static_cast<std::int32_t>(kOrigin);
        options.workingDir = workingDir;
        DefineJobVariables(variables, options);
    }

    static std::vector<std::string> WithOutput(std::vector<std::string> arguments, const std::string& dir) {
        arguments.insert(arguments.end(), {"--output-dir", dir, "--flash-size", std::to_string(kFlashSize)});
        return arguments;
    }

    void run(const std::string& package) { cvPackageRunner(package, variables, &host).run(); }

    std::string outputFile(const std::string& suffix) {
        sim.stop();
        return test::TempDir::read(output.file("module0." + suffix));
    }
};

TEST(StepsSim, PackageLeavesTheExpectedFlashImage) {
    struct Case {
        const char* label;
        std::vector<std::string> faults;
    };
    const std::vector<Case> cases = {
        {"clean line", {}},
        {"corrupted and refused frames",
         {"--fault", "corrupt-rx@data=3", "--fault", "nak@size=2", "--fault", "corrupt-tx@frame=4", "--fault",
          "drop-rx@command=5"}},
    };
    const Files files;
    std::vector<std::int32_t> sent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimJob j(files.dir.path().string(), c.faults);
        j.run(kPackage);
        sent.push_back(j.sent.load());
        EXPECT_EQ(j.variables.getInteger("FLASH_SIZE"), static_cast<std::int32_t>(kFlashSize));
        EXPECT_EQ(j.host.loadedPlugins().size(), 2u);

        const std::string log = j.outputFile("commands.txt");
        const std::string flash = test::TempDir::read(j.output.file("module0.flash.bin"));
        ASSERT_EQ(flash.size(), files.flash.size());
        EXPECT_TRUE(flash == std::string(files.flash.begin(), files.flash.end())) << "flash image differs";
        EXPECT_EQ(test::TempDir::read(j.output.file("module0.medium-01000001.bin")),
                  std::string(files.gps.begin(), files.gps.end()));
        EXPECT_EQ(test::TempDir::read(j.output.file("module0.eeprom.txt")), "00000056 0102\n");
        // The plugin named twice travels once; the check value closes the
        // package of version 259 exactly as the file stores it.
        EXPECT_NE(log.find("plugin nand_wren2"), std::string::npos) << log;
        EXPECT_EQ(log.find("plugin tools"), log.rfind("plugin tools")) << log;
        EXPECT_NE(log.find("close 78563412"), std::string::npos) << log;
    }
    EXPECT_GT(sent[1], sent[0]) << "the faulty line repeated nothing";
}

TEST(StepsSim, FileBeyondTheFlashEndsWithMediaFull) {
    const Files files;
    SimJob j(files.dir.path().string(), {});
    j.variables.setInteger("RAW_BIN_ORIGIN", static_cast<std::int32_t>(kFlashSize - 100));
    try {
        j.run("corvane package[1.0] named \"full\"\n{\nfile: \"fw.BIN\";\n}\n");
        ADD_FAILURE() << "the download went through";
    } catch (const cvRuntimeException& e) {
        EXPECT_EQ(e.code(), 190);
    }
    EXPECT_EQ(j.reporter.details.back(), "Media is full");
    EXPECT_EQ(j.variables.getInteger("ERROR_LINE"), 3);
}

}  // namespace
}  // namespace ostrel
