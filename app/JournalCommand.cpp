#include "app/JournalCommand.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "journal/Journal.h"
#include "journal/JournalFormat.h"

namespace ostrel {
namespace {

struct Listing {
    JournalFilter filter;
    JournalFormat format = JournalFormat::Table;
    std::string path;
};

// The error text of a bad argument, or empty when all were taken.
std::string Parse(const std::vector<std::string>& args, Listing& listing) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        auto value = [&]() -> const std::string& { return args[++i]; };
        // "-Console" changes nothing here, and scripts add it out of habit.
        if (arg == kJournalCommand || arg == "-Console") continue;
        if (arg == "--failed")
            listing.filter.failedOnly = true;
        else if (arg == "--csv")
            listing.format = JournalFormat::Csv;
        else if (arg == "-Json")
            listing.format = JournalFormat::Json;
        else if ((arg == "--last" || arg == "--since" || arg == "--port" || arg == "-Journal") && !hasValue)
            return arg + " needs a value";
        else if (arg == "--last") {
            const std::string& text = value();
            int n = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (error != std::errc() || end != text.data() + text.size() || n < 1)
                return "--last " + text + " is not a count of jobs (1 or more)";
            listing.filter.last = n;
        } else if (arg == "--since") {
            const std::string& text = value();
            if (!IsJournalDate(text)) return "--since " + text + " is not a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM, UTC)";
            listing.filter.since = text;
        } else if (arg == "--port")
            listing.filter.port = value();
        else if (arg == "-Journal")
            listing.path = value();
        else
            return "--journal does not take " + arg;
    }
    return {};
}

}  // namespace

std::optional<int> RunJournalCommand(const std::vector<std::string>& args, const std::string& defaultPath,
                                     std::ostream& out, std::ostream& err, const std::string& program) {
    if (std::find(args.begin(), args.end(), kJournalCommand) == args.end()) return std::nullopt;
    Listing listing{{}, JournalFormat::Table, defaultPath};
    if (const std::string problem = Parse(args, listing); !problem.empty()) {
        err << problem << "\nUsage: " << program
            << " --journal [--last N] [--since DATE] [--port PORT] [--failed] "
               "[--csv | -Json] [-Journal FILE]\n";
        return 2;
    }
    std::error_code missing;
    if (!std::filesystem::exists(listing.path, missing)) {
        // No job has ended since the journal is kept there: no rows yet.
        err << "No journal yet at " << listing.path << ": it is written when the first job ends\n";
        PrintJournal(out, {}, listing.format);
        return 0;
    }
    try {
        PrintJournal(out, Journal::OpenForReading(listing.path)->Read(listing.filter), listing.format);
        return 0;
    } catch (const JournalError& error) {
        err << error.what() << '\n';
        return 1;
    }
}

}  // namespace ostrel
