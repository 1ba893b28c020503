/*
 * Holds an INI file in memory as sections of name and value pairs, in order. ReadFile() feeds each
 * line through SetValue(), so a repeated section is merged and the last of several equal names
 * wins; it adds to what is already held. WriteFile() turns the whole list back into text.
 * SetPath() must come before either. A lookup, read or write that fails may set `lastError_`, but
 * success does not clear it, so the text means something only after a failure.
 */
#include "settings/IniFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/AtomicFile.h"

namespace ostrel {
namespace {

// Longer lines are cut before they are parsed, so an equals sign beyond this point is not seen.
constexpr std::size_t kMaxLineLength = 2047;

// Reading takes one carriage return off the end of a line, as files written
// on other systems end their lines with CR LF: a line whose text ends in one
// is written with another, so that it reads back as it was.
void AppendLine(std::string& text, const std::string& line) {
    text += line;
    if (!line.empty() && line.back() == '\r') text += '\r';
    text += '\n';
}

}  // namespace

// The pointer leads into `sections_` and is valid only until a section is added or removed.
IniFile::Section* IniFile::FindSection(const std::string& name) {
    auto it = std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return s.name == name; });
    return it == sections_.end() ? nullptr : &*it;
}

bool IniFile::ReadFile() {
    std::error_code ec;
    // A missing file returns false without setting `lastError_`, unlike one that exists but cannot
    // be opened.
    if (!std::filesystem::exists(path_, ec)) return false;
    std::ifstream in(path_);
    if (!in) {
        lastError_ = "Unable to open ini file.";
        return false;
    }
    std::string section;
    std::string line;
    while (std::getline(in, line)) {
        // Files written on other systems end their lines with CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
        if (line.empty()) continue;
        // Tested before the equals sign, so "[a=b]" is a section. "[]" names the empty section,
        // which also takes values that precede any header.
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        // Split at the first equals sign with no trimming: "a=b=c" gives "a" and "b=c", and spaces
        // around the sign stay in the name and value.
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            SetValue(section, line, "");
        } else {
            SetValue(section, line.substr(0, eq), line.substr(eq + 1));
        }
    }
    return true;
}

// The file is replaced whole, so that a crash never leaves half of it.
bool IniFile::WriteFile() {
    std::string text;
    for (const Section& s : sections_) {
        // A section emptied by DeleteValue() stays in memory but is not written.
        if (s.values.empty()) continue;
        AppendLine(text, '[' + s.name + ']');
        for (const auto& [name, value] : s.values) AppendLine(text, name + '=' + value);
        text += '\n';
    }
    std::string error;
    if (WriteFileAtomically(path_, text, &error)) return true;
    lastError_ = "Unable to write ini file: " + error;
    return false;
}

// Returns "" for a missing entry as well as for one stored empty.
std::string IniFile::GetValue(const std::string& section, const std::string& name) {
    Section* s = FindSection(section);
    if (!s) {
        lastError_ = "Unable to locate specified key.";
        return "";
    }
    for (const auto& [key, value] : s->values) {
        if (key == name) return value;
    }
    lastError_ = "Unable to locate specified value.";
    return "";
}

// Takes the leading decimal digits: "12ab" gives 12, while text without a number, or a missing
// entry, gives 0.
int IniFile::GetValueI(const std::string& section, const std::string& name) {
    return static_cast<int>(std::strtol(GetValue(section, name).c_str(), nullptr, 10));
}

double IniFile::GetValueF(const std::string& section, const std::string& name) {
    return std::strtod(GetValue(section, name).c_str(), nullptr);
}

// Replaces a value in place or appends a new one, so existing order is kept. With `create` false
// it only updates, returning false and changing nothing if the section or name is absent.
bool IniFile::SetValue(const std::string& section, const std::string& name, const std::string& value, bool create) {
    Section* s = FindSection(section);
    if (!s) {
        if (!create) return false;
        sections_.push_back({section, {}});
        // Taken after the insertion, which may move the sections in memory.
        s = &sections_.back();
    }
    for (auto& [key, old] : s->values) {
        if (key == name) {
            old = value;
            return true;
        }
    }
    if (!create) return false;
    s->values.emplace_back(name, value);
    return true;
}

bool IniFile::SetValueI(const std::string& section, const std::string& name, int value) {
    return SetValue(section, name, std::to_string(value));
}

bool IniFile::SetValueF(const std::string& section, const std::string& name, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%e", value);
    return SetValue(section, name, text);
}

bool IniFile::DeleteValue(const std::string& section, const std::string& name) {
    Section* s = FindSection(section);
    if (!s) return false;
    auto it = std::find_if(s->values.begin(), s->values.end(), [&](const auto& pair) { return pair.first == name; });
    if (it == s->values.end()) return false;
    s->values.erase(it);
    return true;
}

// Removes a whole section with its values; DeleteValue() is the one for a single name.
bool IniFile::DeleteKey(const std::string& section) {
    auto it = std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return s.name == section; });
    if (it == sections_.end()) return false;
    sections_.erase(it);
    return true;
}

}  // namespace ostrel
