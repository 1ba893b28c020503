// Takes any bytes as a command line (arguments split at NUL bytes): parsing,
// the warnings and applying it over the settings must end without a fault,
// whatever the words and values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ApplyCommandLine.h"
#include "app/CommandLineParser.h"
#include "app/CommandLineWarnings.h"
#include "settings/AppSettings.h"

namespace {

std::vector<std::string> Arguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel::CommandLineParser commandLine;
    commandLine.Parse(Arguments(data, size));
    ostrel::CommandLineWarnings(commandLine);
    ostrel::AppSettings settings;
    ostrel::ApplyCommandLine(commandLine, settings, "/nonexistent-module-directory");
    return 0;
}
