#include "package/archive/pack/QpfPack.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/Exceptions.h"
#include "package/archive/ArchiveWriter.h"

namespace ostrel {
namespace {

constexpr const char* kUsage =
    "usage: qpf-pack [--list FILE] OUTPUT [ENTRY | --store | --deflate]...\n"
    "  ENTRY is a path (stored under its file name) or member=path;\n"
    "  files are deflated unless --store precedes them.\n";

// The order of words matters, since --store and --deflate act on the entries that follow them. A
// plan returned by ParseArguments has a non-empty output.
struct Plan {
    std::string output;
    std::vector<std::string> words;  // entries and --store/--deflate, in order
};

// An empty file gives an empty string, which is distinct from the nullopt of a failure.
// Directories and devices are refused before opening.
std::optional<std::string> ReadFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<Plan> ParseArguments(const std::vector<std::string>& arguments, std::ostream& err) {
    Plan plan;
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--list") {
            if (i + 1 == arguments.size()) {
                err << "qpf-pack: --list needs a file\n";
                return std::nullopt;
            }
            std::ifstream list(arguments[++i]);
            if (!list) {
                err << "qpf-pack: cannot read the list " << arguments[i] << "\n";
                return std::nullopt;
            }
            for (std::string line; std::getline(list, line);) {
                // A list with CRLF line ends would otherwise keep the carriage return as part of
                // the path. Spaces are left alone, so paths may contain them.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty() && line[0] != '#') listed.push_back(line);
            }
        } else if (plan.output.empty() && word.rfind("--", 0) != 0) {
            plan.output = word;
        } else if (word.rfind("--", 0) == 0 && word != "--store" && word != "--deflate") {
            err << "qpf-pack: unknown option " << word << "\n" << kUsage;
            return std::nullopt;
        } else {
            plan.words.push_back(word);
        }
    }
    if (plan.output.empty()) {
        err << kUsage;
        return std::nullopt;
    }
    // Listed words go ahead of the command line's own, wherever --list stood: "out.qpf a.txt
    // --list l" with b.txt in l gives b.txt, a.txt. A --store left in force by the list therefore
    // also covers the command-line entries.
    plan.words.insert(plan.words.begin(), listed.begin(), listed.end());
    return plan;
}

// When stat fails the time stays zero, which the archive writer stores as 1 January 1980.
std::tm ModificationTimeOf(const std::string& path) {
    std::tm time{};
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) ::localtime_r(&status.st_mtime, &time);
    return time;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Turns the words into archive entries, reading every file.
std::optional<std::vector<ArchiveEntry>> EntriesOf(const Plan& plan, std::ostream& err) {
    std::vector<ArchiveEntry> entries;
    std::vector<std::string> seen;
    bool deflate = true;
    for (const auto& word : plan.words) {
        if (word == "--store" || word == "--deflate") {
            deflate = word == "--deflate";
            continue;
        }
        const auto equals = word.find('=');
        const std::string path = equals == std::string::npos ? word : word.substr(equals + 1);
        const std::string member =
            equals == std::string::npos ? std::filesystem::path(path).filename().string() : word.substr(0, equals);
        if (member.empty()) {
            err << "qpf-pack: no member name in " << word << "\n";
            return std::nullopt;
        }
        if (std::find(seen.begin(), seen.end(), Lower(member)) != seen.end()) {
            err << "qpf-pack: the member " << member << " is named twice\n";
            return std::nullopt;
        }
        seen.push_back(Lower(member));
        auto bytes = ReadFile(path);
        if (!bytes) {
            err << "qpf-pack: cannot read " << path << "\n";
            return std::nullopt;
        }
        entries.push_back({member, std::move(*bytes), deflate, ModificationTimeOf(path)});
    }
    return entries;
}

}  // namespace

int QpfPack(const std::vector<std::string>& arguments, std::ostream& err) {
    const auto plan = ParseArguments(arguments, err);
    if (!plan) return 2;
    const auto entries = EntriesOf(*plan, err);
    if (!entries) return 1;
    // Written beside the output and renamed, so that a failed run never
    // leaves a half-written archive behind.
    const std::string partial = plan->output + ".partial";
    try {
        WriteArchive(partial, *entries);
        // Until this step an existing output is untouched. The temporary name differs just by its
        // suffix, so both lie in the same directory.
        std::filesystem::rename(partial, plan->output);
    } catch (const cvIOException& error) {
        std::remove(partial.c_str());
        err << "qpf-pack: " << error.message() << "\n";
        return 1;
    } catch (const std::filesystem::filesystem_error& error) {
        std::remove(partial.c_str());
        err << "qpf-pack: cannot write " << plan->output << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace ostrel
