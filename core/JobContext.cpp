#include "core/JobContext.h"
#include "core/FileNames.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace ostrel {
namespace {

constexpr const char* kPackageExtension = "qpk";

int ParseRate(const std::string& text) {
    // The long is clamped before narrowing, so "9999999999" gives INT_MAX instead of a wrapped
    // value; text after the digits is ignored.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string JoinFilesWithoutPackages(const std::vector<const std::vector<std::string>*>& lists) {
    std::string joined;
    for (const auto* list : lists) {
        for (const std::string& name : *list) {
            if (IsPackageFile(name)) continue;
            // Testing the joined text avoids a leading ";": "a.eep" then "fw.bin" gives
            // "a.eep;fw.bin", and a skipped package leaves no gap.
            if (!joined.empty()) joined += ';';
            joined += name;
        }
    }
    return joined;
}

}  // namespace

bool IsPackageFile(const std::string& name) { return ExtensionOf(name) == kPackageExtension; }

std::optional<std::string> PackageFileOf(const std::vector<std::string>& binFiles) {
    const auto package = std::find_if(binFiles.rbegin(), binFiles.rend(), IsPackageFile);
    if (package == binFiles.rend()) return std::nullopt;
    return *package;
}

std::string ExtensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

JobContext::JobContext(const DownloadOptions& o)
    : JobOptions(o),
      firstIsBin(!o.binFiles.empty() && ExtensionOf(o.binFiles.front()) == "bin"),
      hasPackageFile(false),
      workingDir(o.workingDir),
      fileList(JoinFilesWithoutPackages({&o.eepromFiles, &o.binFiles, &o.cusFiles})),
      binFiles(o.binFiles),
      eepromFiles(o.eepromFiles),
      cusFiles(o.cusFiles),
      cpuFamily(o.cpuFamily),
      tryNumber(o.tryNumber),
      guiMode(o.guiMode),
      waitReset(o.reset && !o.guiMode),
      ramExternal(o.downloadPlace == kPlaceExternalRam),
      ramInternal(o.downloadPlace == kPlaceInternalRam),
      startPlugin(o.startPlugin),
      resetDelay(o.resetDelay),
      port(o.port),
      rate(ParseRate(o.rate)),
      startPluginPath(o.startPluginPath) {
    if (!firstIsBin) startAddress = 0;
    if (const std::optional<std::string> package = PackageFileOf(o.binFiles)) {
        hasPackageFile = true;
        packagePath = ListedFilePath(workingDir, *package);
    }
}

}  // namespace ostrel
