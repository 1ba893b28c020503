// ostrel-classic: the earlier-generation downloader. This runner drives the
// classic engine from the command line without a window (-Console); the job
// comes from Ostrel.ini in the module directory with the command line over
// it. Exit status: 0 when every job succeeded, 1 when any failed or was
// aborted, 2 for a usage error.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "classic/console/ClassicCommandLine.h"
#include "classic/console/ClassicConsoleRunner.h"
#include "classic/console/ClassicSettingsFile.h"
#include "ostrel/Version.h"
#include "settings/PortMap.h"

namespace {

std::atomic<bool> gStop{false};

void OnSignal(int) { gStop = true; }

constexpr const char* kHelp =
    "Usage: ostrel-classic -Console [OPTION]...\n"
    "Runs a classic download job from Ostrel.ini in the module directory, with these options over it:\n"
    "  -COM COMn          port (mapped to a device by Ports.ini)\n"
    "  -C N               run the job on COM1..COMN at once; writes Dwl.trc and Exit.trc\n"
    "  -r RATE            line speed after boot\n"
    "  -PATH DIR          working directory (\".\": the module directory)\n"
    "  -BIN FILE          the binary to download\n"
    "  -RAM FILE          the binary to run from external RAM\n"
    "  -e FILE            the EEPROM parameter file (one entry)\n"
    "  -L ADDRESS         hexadecimal start address\n"
    "  -FullPathFile PATH a .bin, .qpb, .e2p or .cus file and its directory\n"
    "  -Reset -EraseAll -EraseObj\n"
    "Exit status: 0 all jobs succeeded, 1 a job failed or was aborted, 2 usage error.\n";

// The RAM downloaders: in the module directory when it holds them (an
// OSTREL_HOME set up for them), else beside the program.
std::string RamProgramDirectory(const std::string& moduleDirectory) {
    if (std::filesystem::exists(moduleDirectory + "/dwlcpu1.bin")) return moduleDirectory;
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? moduleDirectory : exe.parent_path().string();
}

void WriteResultFiles(const std::string& directory, unsigned successMask) {
    std::ofstream(directory + "/Dwl.trc") << "Exit Code: " << std::hex << successMask;
    std::ofstream(directory + "/Exit.trc") << std::hex << successMask;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ostrel::classic;
    const std::string moduleDirectory = ostrel::PortMap::ModuleDirectory();
    const ClassicRun run = ApplyClassicCommandLine(LoadClassicJob(moduleDirectory + "/Ostrel.ini"),
                                                   std::vector<std::string>(argv + 1, argv + argc), moduleDirectory);
    if (run.help) return std::cout << kHelp, 0;
    if (run.version) return std::cout << "ostrel-classic " << ostrel::version::productVersion << "\n", 0;
    for (const std::string& warning : run.warnings) std::cerr << "ostrel-classic: warning: " << warning << "\n";
    if (!run.usageError.empty()) {
        std::cerr << "ostrel-classic: " << run.usageError << "\nTry 'ostrel-classic --help'.\n";
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::vector<std::string> ports{run.job.portName};
    if (run.simultaneousPorts > 0) {
        ports.clear();
        for (int i = 1; i <= run.simultaneousPorts; ++i) ports.push_back("COM" + std::to_string(i));
    }
    ClassicConsoleRunner runner(std::cerr, RamProgramDirectory(moduleDirectory));
    unsigned successMask = 0;
    bool allSucceeded = true;
    for (const PortResult& result : runner.run(run.job, ports, gStop)) {
        std::cerr << ResultLine(result) << std::endl;
        allSucceeded = allSucceeded && result.code == 0;
        if (result.code == 0 && run.simultaneousPorts > 0) {
            successMask |= 1u << (std::stoi(result.port.substr(3)) - 1);
        }
    }
    if (run.simultaneousPorts > 0) WriteResultFiles(moduleDirectory, successMask);
    return allSucceeded ? 0 : 1;
}
