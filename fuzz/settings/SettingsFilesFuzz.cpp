// Reads any bytes as Ostrel.ini and as Ports.ini. The settings must load
// without a fault, what is saved from them must load back equal, and saving
// that again must write the same bytes: a save may never change what the
// user had.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Diagnostics.h"
#include "settings/AppSettings.h"
#include "settings/PortMap.h"

namespace {

// A directory of the process's own, removed when the fuzzer ends; in memory
// where the system offers it, as every save syncs its file.
struct ScratchDirectory {
    ScratchDirectory() {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/ostrel-fuzz-settings-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) {
                path = pattern;
                return;
            }
        }
        std::abort();
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path); }
    std::string path;
};

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SettingsSurviveASave(const std::string& directory) {
    ostrel::AppSettings loaded;
    loaded.Load(directory + "/Ostrel.ini");
    if (!loaded.Save(directory + "/Saved.ini")) return;
    ostrel::AppSettings reloaded;
    reloaded.Load(directory + "/Saved.ini");
    if (!(reloaded == loaded)) __builtin_trap();
    if (!reloaded.Save(directory + "/Saved again.ini")) return;
    if (ReadBytes(directory + "/Saved.ini") != ReadBytes(directory + "/Saved again.ini")) __builtin_trap();
}

void PortsResolve(const std::string& directory) {
    const ostrel::PortMap map(directory);
    for (const char* port : {"COM1", "COM2", "COM255", "COM99999999999", "com3", "/dev/null"}) map.resolve(port);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchDirectory scratch;
    static const auto quiet = ostrel::SetDiagnosticSink([](std::string_view) {});  // Ports.ini warnings
    (void)quiet;
    const std::string& directory = scratch.path;
    WriteBytes(directory + "/Ostrel.ini", data, size);
    WriteBytes(directory + "/Ports.ini", data, size);
    SettingsSurviveASave(directory);
    PortsResolve(directory);
    return 0;
}
