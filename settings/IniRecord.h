// A settings record read from and written to an IniFile through a table of
// keys: each key names its section, its name and the record's member.
// Texts are kept as they are, flags as "0"/"1", numbers and enumerations in
// decimal, the 32-bit addresses and sizes as "0x%08X" (read as hexadecimal,
// an optional "0x" accepted). A missing key reads as "" or 0, not as the
// member's default.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "settings/IniFile.h"

namespace ostrel {

// `Extra`: enumerations of the record stored as their number.
template <typename Record, typename... Extra>
struct IniKey {
    const char* section;
    const char* name;
    std::variant<std::string Record::*, bool Record::*, int Record::*, std::uint32_t Record::*, Extra Record::*...>
        field;
};

// A list: its count key, then the numbered keys prefix + index from 0.
template <typename Record>
struct IniListKey {
    const char* section;
    const char* countKey;
    const char* itemPrefix;
    std::vector<std::string> Record::*field;
};

// The four lists both programs keep in section Download, after the working
// directory: recent working directories, binaries, EEPROM and customization
// files.
template <typename Record>
std::vector<IniListKey<Record>> FileListKeys() {
    return {{"Download", "Working Dirs Number", "Working Dir #", &Record::recentWorkingDirs},
            {"Download", "Bin Files Number", "Bin File #", &Record::binFiles},
            {"Download", "E2p Files Number", "E2p File #", &Record::eepromFiles},
            {"Download", "Cus Files Number", "Cus File #", &Record::cusFiles}};
}

inline std::string FormatHex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Hexadecimal, an optional "0x" accepted; 0 when it does not parse.
inline std::uint32_t ParseHex32(const std::string& text) {
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

template <typename Record, typename... Extra>
void ReadIniKey(IniFile& ini, const IniKey<Record, Extra...>& key, Record& record) {
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                record.*member = ini.GetValue(key.section, key.name);
            } else if constexpr (std::is_same_v<T, bool>) {
                record.*member = ini.GetValueI(key.section, key.name) != 0;
            } else if constexpr (std::is_same_v<T, std::uint32_t>) {
                record.*member = ParseHex32(ini.GetValue(key.section, key.name));
            } else {
                record.*member = static_cast<T>(ini.GetValueI(key.section, key.name));
            }
        },
        key.field);
}

template <typename Record, typename... Extra>
void WriteIniKey(IniFile& ini, const IniKey<Record, Extra...>& key, const Record& record) {
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                ini.SetValue(key.section, key.name, record.*member);
            } else if constexpr (std::is_same_v<T, bool>) {
                ini.SetValueI(key.section, key.name, record.*member ? 1 : 0);
            } else if constexpr (std::is_same_v<T, std::uint32_t>) {
                ini.SetValue(key.section, key.name, FormatHex32(record.*member));
            } else {
                ini.SetValueI(key.section, key.name, static_cast<int>(record.*member));
            }
        },
        key.field);
}

inline std::size_t IniSectionSize(const IniFile& ini, const char* section) {
    for (const IniFile::Section& s : ini.Sections()) {
        if (s.name == section) return s.values.size();
    }
    return 0;
}

template <typename Record>
void ReadIniList(IniFile& ini, const IniListKey<Record>& key, Record& record) {
    // A count can only be honest up to the number of pairs in the section; a
    // larger one would otherwise fill memory with empty entries.
    const int count = ini.GetValueI(key.section, key.countKey);
    const std::size_t limit = std::min<std::size_t>(count < 0 ? 0 : count, IniSectionSize(ini, key.section));
    std::vector<std::string>& list = record.*key.field;
    list.clear();
    for (std::size_t i = 0; i < limit; ++i)
        list.push_back(ini.GetValue(key.section, key.itemPrefix + std::to_string(i)));
}

// An empty list writes no key at all.
template <typename Record>
void WriteIniList(IniFile& ini, const IniListKey<Record>& key, const Record& record) {
    const std::vector<std::string>& list = record.*key.field;
    if (list.empty()) return;
    ini.SetValueI(key.section, key.countKey, static_cast<int>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
        ini.SetValue(key.section, key.itemPrefix + std::to_string(i), list[i]);
}

// The layout both programs use: the working directory, the lists, then
// every other key in order; last the flags a program added to its file,
// written only when on, so that files without them stay as they were.
template <typename Record, typename... Extra>
struct IniLayout {
    IniKey<Record, Extra...> workingDir;
    std::vector<IniListKey<Record>> lists;
    std::span<const IniKey<Record, Extra...>> keys;
    std::span<const IniKey<Record, Extra...>> addedSwitches = {};
};

template <typename Record, typename... Extra>
void ReadIniRecord(IniFile& ini, const IniLayout<Record, Extra...>& layout, Record& record) {
    ReadIniKey(ini, layout.workingDir, record);
    for (const auto& key : layout.keys) ReadIniKey(ini, key, record);
    for (const auto& key : layout.addedSwitches) ReadIniKey(ini, key, record);
    for (const auto& key : layout.lists) ReadIniList(ini, key, record);
}

// Replaces the file whole; on failure `error` says why.
template <typename Record, typename... Extra>
bool WriteIniRecord(const std::string& path, const IniLayout<Record, Extra...>& layout, const Record& record,
                    std::string* error) {
    IniFile ini;
    ini.SetPath(path);
    WriteIniKey(ini, layout.workingDir, record);
    for (const auto& key : layout.lists) WriteIniList(ini, key, record);
    for (const auto& key : layout.keys) WriteIniKey(ini, key, record);
    for (const auto& key : layout.addedSwitches)
        if (record.*std::get<bool Record::*>(key.field)) WriteIniKey(ini, key, record);
    if (ini.WriteFile()) return true;
    if (error) *error = ini.LastError();
    return false;
}

}  // namespace ostrel
