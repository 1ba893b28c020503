// The target CPU families and the constant tables built on them: the model
// list offered to the user, the family descriptions, the RAM placements, the
// downloader table and the CPU type numbers of automation clients.
//
// The family decides everything target-specific; 0 means "detect at boot".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/CpuFamily.h"

namespace ostrel {

// One row of the CPU choice, in the order the user sees it.
struct CpuModel {
    CpuFamily family;
    std::string_view name;
};

inline constexpr std::array<CpuModel, 17> kCpuModels{{
    {0, "AutoDetect"},
    {1, "Alder"},
    {3, "Birch series"},
    {4, "Cedar"},
    {4, "Dogwood"},
    {4, "Elm"},
    {4, "Fir"},
    {4, "Ginkgo"},
    {3, "Hazel"},
    {1, "Ilex"},
    {2, "Juniper"},
    {1, "Larch"},
    {5, "Maple"},
    {10, "Nutmeg"},
    {11, "Oak"},
    {11, "Pine"},
    {12, "Quince"},
}};

// What each family is called and where its RAM downloader may run. Families
// 7 and 8 are never chosen by the user: the family-1 probe produces them.
struct CpuFamilyInfo {
    std::string_view description;
    bool internalRam;
    bool externalRam;
};

inline constexpr std::array<CpuFamilyInfo, 13> kCpuFamilies{{
    /* 0 */ {"Autodetection", false, false},
    /* 1 */ {"Alder", false, true},
    /* 2 */ {"Yew", true, true},
    /* 3 */ {"Birch series and Hazel", false, true},
    /* 4 */ {"Cedar, Dogwood and related", true, true},
    /* 5 */ {"Maple", true, true},
    /* 6 */ {"Rowan", false, false},
    /* 7 */ {"Spruce", false, true},
    /* 8 */ {"Alder", false, true},
    /* 9 */ {"Rowan", false, false},
    /* 10 */ {"Nutmeg", false, true},
    /* 11 */ {"Tupelo", true, false},
    /* 12 has no description of its own. */ {"UNKNOWN", true, false},
}};

inline constexpr std::string_view kUnknownFamily = "UNKNOWN";

// The RAM programs of a family, named as members of the builtin archive, and
// how hard the boot tries: the tries multiply the job's attempt count, the
// pause is slept after each failed try when it is above 0.
struct DownloaderRow {
    CpuFamily family;
    std::string_view downloader;
    std::string_view uploader;
    int triesPerAttempt;
    int pauseMs;
};

// Searched by family; the first match wins.
inline constexpr std::array<DownloaderRow, 11> kDownloaders{{
    {1, "dwlder_kite.bin", "uplder_kite.bin", 5, 100},
    {8, "dwlder_kite.bin", "uplder_kite.bin", 5, 100},
    {3, "dwlder_kite.bin", "uplder_kite.bin", 5, 100},
    {7, "dwlder_heron.bin", "uplder_heron.bin", 5, 100},
    {2, "dwlder_wren.bin", "uplder_wren.bin", 5, 100},
    {4, "dwlder_lark.bin", "uplder_lark.bin", 1, 0},
    {5, "dwlder_plover.bin", "uplder_plover.bin", 1, 0},
    {6, "dwlder_finch.bin", "uplder_finch.bin", 5, 100},
    {10, "dwlder_egret.bin", "uplder_egret.bin", 5, 100},
    {11, "dwlder_tern.bin", "uplder_tern.bin", 5, 100},
    {12, "dwlder_gannet.bin", "uplder_gannet.bin", 5, 100},
}};

// The CPU type number that automation clients pass, as an index.
inline constexpr std::array<CpuFamily, 12> kAutomationCpuTypes{
    0, 1, 2, 1, 3, 2, 0, 4, 5, 10, 11, 12};

// The family of a model-list row; 0 (detect) for a row outside the list.
constexpr CpuFamily FamilyOfModelRow(int row) {
    if (row < 0 || row >= static_cast<int>(kCpuModels.size())) return kCpuAutoDetect;
    return kCpuModels[static_cast<std::size_t>(row)].family;
}

// The display name of a model-list row; empty outside the list.
constexpr std::string_view NameOfModelRow(int row) {
    if (row < 0 || row >= static_cast<int>(kCpuModels.size())) return {};
    return kCpuModels[static_cast<std::size_t>(row)].name;
}

// "UNKNOWN" from family 12 on (and for negative numbers).
constexpr std::string_view DescriptionOf(CpuFamily family) {
    if (family < 0 || family >= 12) return kUnknownFamily;
    return kCpuFamilies[static_cast<std::size_t>(family)].description;
}

// The family's placements; a number outside the table has none.
constexpr CpuFamilyInfo InfoOf(CpuFamily family) {
    if (family < 0 || family >= static_cast<CpuFamily>(kCpuFamilies.size())) {
        return {kUnknownFamily, false, false};
    }
    return kCpuFamilies[static_cast<std::size_t>(family)];
}

// The family of an automation client's CPU type; 0 from 12 on.
constexpr CpuFamily FamilyOfAutomationCpuType(std::uint32_t cpuType) {
    if (cpuType >= kAutomationCpuTypes.size()) return kCpuAutoDetect;
    return kAutomationCpuTypes[cpuType];
}

// The downloader row of a family, or nullptr when it has none.
constexpr const DownloaderRow* FindDownloader(CpuFamily family) {
    for (const DownloaderRow& row : kDownloaders) {
        if (row.family == family) return &row;
    }
    return nullptr;
}

// As FindDownloader, but a family without a row fails the job with
// cvBootUnknownCpuException (182) carrying `failureText`: the boot and the
// installation each name the failure in their own words.
const DownloaderRow& DownloaderOf(CpuFamily family, std::string_view failureText);

}  // namespace ostrel
