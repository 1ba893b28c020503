#include "app/CommandLineWarnings.h"

#include <algorithm>
#include <cctype>

#include "app/ApplyCommandLine.h"
#include "app/OptionTable.h"

namespace ostrel {
namespace {

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Counts the single-character insertions, deletions and replacements that turn a into b, keeping
// one row of the table: after round i, row[j] is the distance from the first i characters of a to
// the first j of b. "-BIM" and "-BIN" give 1.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replaced = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({replaced, row[j] + 1, row[j - 1] + 1});
        }
    }
    return row[b.size()];
}

// The known option nearest to a misspelt one, letter case ignored: ""
// when none is close.
std::string_view NearestOption(const std::string& name, std::span<const OptionSpec> table) {
    constexpr std::size_t kFarthest = 2;
    std::string_view nearest;
    std::size_t best = kFarthest + 1;
    for (const OptionSpec& option : table) {
        const std::size_t distance = EditDistance(Lower(name), Lower(option.name));
        // The strict comparison keeps the earlier table entry on a tie. The second test stops
        // short names from matching anything: for "-C" the distance must be below 1, so "-c"
        // suggests it but "-X" does not.
        if (distance < best && distance < option.name.size() - 1) {
            best = distance;
            nearest = option.name;
        }
    }
    return nearest;
}

// At least one digit has to follow the optional minus, so "-" alone fails, and so does "+5".
bool IsDecimal(const std::string& value) {
    const std::size_t first = value.starts_with('-') ? 1 : 0;
    return value.size() > first &&
           std::all_of(value.begin() + first, value.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool IsHexadecimal(const std::string& value) {
    const std::size_t first = value.starts_with("0x") || value.starts_with("0X") ? 2 : 0;
    return value.size() > first &&
           std::all_of(value.begin() + first, value.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// What a value that is not what the option takes does instead.
std::string BadValueEffect(std::string_view name) {
    if (name == "-C") return ": no port starts";
    if (name == "-L") return ": the start address is 0";
    return "";
}

void CheckValue(const OptionSpec& option, const std::vector<std::string>& values, std::vector<std::string>& out) {
    const std::string name(option.name);
    // Needs at least one entry in values; an empty string there stands for an option given without
    // a value.
    const std::string& value = values.front();
    if (option.value == OptionValue::Flag) {
        for (const std::string& word : values)
            if (!word.empty()) out.push_back(name + " takes no value: " + word + " is ignored");
        return;
    }
    if (value.empty()) {
        out.push_back(name + " needs a value (" + std::string(option.valueName) + "): it changes nothing");
    } else if (option.value == OptionValue::Decimal && !IsDecimal(value)) {
        out.push_back(name + " " + value + " is not a number" + BadValueEffect(name));
    } else if (option.value == OptionValue::Hexadecimal && !IsHexadecimal(value)) {
        out.push_back(name + " " + value + " is not a hexadecimal number" + BadValueEffect(name));
    } else if (name == "-FullPathFile" && !ResolveExistingPath(value)) {
        out.push_back(name + " " + value + " does not exist: it is ignored");
    }
    for (std::size_t i = 1; i < values.size(); ++i)
        out.push_back(name + " takes one value: " + values[i] + " is ignored");
}

}  // namespace

std::vector<std::string> CommandLineWarnings(const CommandLineParser& commandLine, std::span<const OptionSpec> table) {
    std::vector<std::string> warnings;
    for (const std::string& word : commandLine.Unclaimed())
        warnings.push_back(word + " follows no option: it is ignored");
    for (const auto& [name, values] : commandLine.All()) {
        if (const OptionSpec* option = FindOption(table, name)) {
            CheckValue(*option, values, warnings);
            continue;
        }
        std::string warning = "unknown option " + name;
        if (const std::string_view nearest = NearestOption(name, table); !nearest.empty())
            warning += " (did you mean " + std::string(nearest) + "?)";
        warnings.push_back(warning);
    }
    return warnings;
}

}  // namespace ostrel
