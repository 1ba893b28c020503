/*
 * Looks for reasons why a job would fail before any port is touched. A Checker runs its checks in
 * a fixed order, and each appends readable sentences to problems_ instead of stopping, so the user
 * sees them together. An empty result means that no check objected. PreflightWarnings is separate
 * and reports what would be ignored rather than what would fail.
 */
#include "app/PreflightCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/Exceptions.h"
#include "core/FileNames.h"
#include "core/JobContext.h"
#include "formats/eeprom/cvEepromParameterSink.h"
#include "formats/eeprom/cvEepromParser.h"
#include "link/boot/BootSequence.h"
#include "link/cpu/CpuFamilies.h"
#include "package/archive/Sources.h"
#include "package/lang/cvPackageLexer.h"
#include "package/lang/cvPackageParser.h"

namespace ostrel {
namespace {

// The message in CheckPortCount spells out 1..254, so both have to change together.
constexpr int kHighestPortNumber = 254;

// Parsing only: the parameters are checked against the table and dropped.
class DiscardedParameters : public cvEepromParameterSink {
public:
    // The parser needs a sink for its parameters, but a check must have no effect, so nothing is
    // kept.
    void program(const cvEepromParameter&) override {}
};

bool IsBuiltin(const std::string& name) { return name.starts_with(kBuiltinPrefix); }

// Lives for a single Run: it keeps references to the request and its settings, which must outlive
// it, and collects the problems in the order of the checks.
class Checker {
public:
    explicit Checker(const PreflightRequest& request) : request_(request), settings_(request.settings) {}

    std::vector<std::string> Run() {
        CheckPortCount();
        CheckRate();
        if (request_.refuseEmptyJob) CheckSomethingToDo();
        // An upload sends no file, so neither the working directory nor the lists matter to it.
        if (!settings_.upload) {
            CheckWorkingDir();
            CheckFiles();
        }
        return problems_;
    }

private:
    void CheckPortCount() {
        const std::optional<int> ports = request_.simultaneousPorts;
        // Without a port count there is nothing to check; 1 and 254 themselves are accepted.
        if (ports && (*ports < 1 || *ports > kHighestPortNumber))
            problems_.push_back("-C " + std::to_string(*ports) +
                                " is outside 1..254: it counts the ports COM1 to COMN");
    }

    void CheckRate() {
        // Has to come before the digit test, which an empty text would pass, leaving std::stoi to
        // throw.
        if (settings_.rate.empty()) {
            problems_.push_back("The rate setting is empty: set \"Rate\" in " + request_.settingsFile +
                                " or give -r RATE");
            return;
        }
        // Nine digits reach at most 999999999, which fits a 32-bit int, so std::stoi cannot
        // overflow.
        constexpr std::size_t kLongestRate = 9;
        const std::string& rate = settings_.rate;
        const bool digits = rate.find_first_not_of("0123456789") == std::string::npos && rate.size() <= kLongestRate;
        // The order matters: std::stoi is called only once the text is known to be short and all
        // digits. "0" gets that far and is refused by the comparison; "-9600" already fails on its
        // sign.
        if (!digits || std::stoi(rate) <= 0) {
            problems_.push_back("The rate " + rate + " is not a speed in bits per second (setting \"Rate\", -r)");
            return;
        }
        CheckFamilyTakesRate(std::stoi(rate));
    }

    // A family chosen in the settings has a boot ROM that knows a fixed list
    // of speeds; autodetection finds the family only at boot.
    void CheckFamilyTakesRate(int rate) {
        const std::vector<int> speeds = BootRomRates(FamilyOfModelRow(settings_.cpuType));
        // An empty list means that there is no fixed set of speeds to hold the rate against, so
        // any rate passes.
        if (speeds.empty() || std::find(speeds.begin(), speeds.end(), rate) != speeds.end()) return;
        std::string list;
        for (int speed : speeds) list += (list.empty() ? "" : ", ") + std::to_string(speed);
        problems_.push_back("The rate " + std::to_string(rate) + " is not one the boot ROM of " +
                            std::string(NameOfModelRow(settings_.cpuType)) + " takes: " + list);
    }

    void CheckSomethingToDo() {
        const AppSettings& s = settings_;
        const bool erases = s.eraseObjects || s.eraseCustomization || s.eraseEmbrio || s.eraseWholeFlash;
        // An erase or an upload is a job in itself; only when every list is empty as well is there
        // nothing to do.
        if (s.upload || erases || !s.binFiles.empty() || !s.eepromFiles.empty() || !s.cusFiles.empty()) return;
        problems_.push_back(
            "Nothing to download, erase or upload: name a file (-BIN FILE, -e FILES), an erase "
            "(-EraseObj, -EraseAll) or set \"Upload\" in " +
            request_.settingsFile);
    }

    void CheckWorkingDir() {
        const std::string& dir = settings_.workingDir;
        struct stat status {};
        // stat follows symbolic links, so a link to a directory is accepted.
        const bool exists = ::stat(dir.c_str(), &status) == 0;
        if (exists && S_ISDIR(status.st_mode)) return;
        problems_.push_back("The working directory " + dir + (exists ? " is not a directory" : " does not exist") +
                            ": give -PATH DIR or set \"Working Dir\" in " + request_.settingsFile);
    }

    // With a package archive listed, the other names may be its members:
    // only the archive itself can be checked here.
    void CheckFiles() {
        // The first package found ends the check, wherever it stands in the list, so the names
        // beside it cause no "Cannot open file" problem.
        for (const std::string& name : settings_.binFiles) {
            if (IsPackageFile(name)) {
                CheckPackage(name);
                return;
            }
        }
        for (const std::string& name : settings_.binFiles) CheckBinary(name);
        for (const std::string& name : settings_.eepromFiles) CheckEeprom(name);
        for (const std::string& name : settings_.cusFiles) Readable(name);
    }

    // The path of a listed file, or nothing with the reason recorded.
    std::optional<std::string> Readable(const std::string& name) {
        // A built-in name has no path on disk. It yields nothing without recording a problem, and
        // the callers then skip their further checks.
        if (IsBuiltin(name)) return std::nullopt;
        const std::string path = ListedFilePath(settings_.workingDir, name);
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            problems_.push_back("Cannot open file " + path + ": " + std::strerror(errno));
        } else if (!S_ISREG(status.st_mode)) {
            problems_.push_back("Cannot open file " + path + ": not a regular file");
        } else if (::access(path.c_str(), R_OK) != 0) {
            problems_.push_back("Cannot open file " + path + ": " + std::strerror(errno));
        } else {
            return path;
        }
        return std::nullopt;
    }

    void CheckBinary(const std::string& name) {
        const std::optional<std::string> path = Readable(name);
        if (!path) return;
        struct stat status {};
        // Readable hands back only the path, so the size takes a second stat. An empty file opens
        // without error and would otherwise go unnoticed.
        if (::stat(path->c_str(), &status) == 0 && status.st_size == 0) problems_.push_back(name + " is empty");
    }

    void CheckEeprom(const std::string& name) {
        const std::optional<std::string> path = Readable(name);
        if (!path) return;
        // Sink and factory are declared before the parser, so they are destroyed after it.
        DiscardedParameters sink;
        cvEepromSinkFactory factory(sink);
        try {
            cvEepromParser parser(
                {*path}, [](const std::string& file) { return ReadAll(*OpenFile(file)); }, factory);
            parser.parseAll();
        } catch (const cvVerboseRuntimeException& failure) {
            problems_.push_back(failure.message());
        }
    }

    // Checks that the archive opens, has a "control" member and that this parses. The members its
    // statements name are not looked up here.
    void CheckPackage(const std::string& name) {
        const std::optional<std::string> path = Readable(name);
        if (!path) return;
        try {
            const std::string text = ReadAll(*OpenArchiveMember(*path, "control"));
            cvPackageLexer lexer(text);
            cvPackageParser parser(lexer);
            const PackageNodePtr tree = parser.parse();
            // Either sign is enough: errors counted beside a usable tree, or no tree at all.
            if (parser.errorCount() > 0 || !tree)
                problems_.push_back("The package of " + *path + " does not parse: " + parser.errorText());
        } catch (const cvVerboseRuntimeException& failure) {
            problems_.push_back(*path + ": " + failure.message());
        }
    }

    const PreflightRequest& request_;
    const AppSettings& settings_;
    std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> PreflightProblems(const PreflightRequest& request) { return Checker(request).Run(); }

// A package archive decides what is sent: the EEPROM files of the list are
// neither parsed nor sent beside it.
std::vector<std::string> PreflightWarnings(const AppSettings& settings) {
    // Without EEPROM files, or for an upload, there is nothing that a package could displace.
    if (settings.upload || settings.eepromFiles.empty()) return {};
    const auto package = PackageFileOf(settings.binFiles);
    if (!package) return {};
    std::string names;
    // Joined with the separator that -e itself takes: a.e2p and b.e2p read "a.e2p;b.e2p".
    for (const std::string& name : settings.eepromFiles) names += (names.empty() ? "" : ";") + name;
    return {"the EEPROM files " + names + " (-e) are not sent: the package " + *package + " decides what is sent"};
}

}  // namespace ostrel
