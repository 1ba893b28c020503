#include "app/CommandLineParser.h"

#include <cctype>

namespace ostrel {

bool CommandLineParser::IsOption(const std::string& arg) const {
    if (arg.size() < 2) return false;
    // "/data/fw.bin" is looked up as "-data/fw.bin", is not in the table and so stays a value.
    if (arg[0] == '/') return FindOption(table_, "-" + arg.substr(1)) != nullptr;
    return arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
}

std::size_t CommandLineParser::Parse(const std::vector<std::string>& args) {
    std::vector<std::string>* latest = nullptr;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!IsOption(arg)) {
            // A word that no option took as its value joins the latest one.
            if (latest)
                latest->push_back(arg);
            else
                unclaimed_.push_back(arg);
            continue;
        }
        std::string value;
        if (i + 1 < args.size() && !IsOption(args[i + 1])) value = args[++i];
        // A repeated option keeps its first values; its own value is dropped.
        auto [it, inserted] = options_.try_emplace("-" + arg.substr(1), std::vector<std::string>{value});
        latest = &it->second;
    }
    return options_.size();
}

std::size_t CommandLineParser::Parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Parse(args);
}

bool CommandLineParser::Has(const std::string& name) const { return options_.contains(name); }

std::string CommandLineParser::Value(const std::string& name, std::size_t index) const {
    auto it = options_.find(name);
    if (it == options_.end() || index >= it->second.size()) return "";
    return it->second[index];
}

}  // namespace ostrel
