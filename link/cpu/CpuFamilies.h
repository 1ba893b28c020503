// The target CPU families: one row per family with everything that differs
// between them (description, RAM placements, boot protocol and its
// parameters, RAM programs), the model list offered to the user, and the CPU
// type numbers of automation clients. Every per-family lookup reads the row.
//
// The family decides everything target-specific; 0 means "detect at boot".
#pragma once

#include <array>
#include <cstdint>
#include <span>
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

// How a family's boot ROM is woken and told its speed; one file of link/boot
// per protocol.
enum class BootProtocol { None, Rom, Xmodem, Baseband, Sum, Uart };
// The speed packet of a ROM-protocol family.
enum class RatePacket { Short, Newer, Family3 };
// The first stage and speed codes of a baseband-protocol family.
enum class BasebandVariant { Family4, Family5 };

struct BootParameters {
    BootProtocol protocol = BootProtocol::None;
    int romWakeSpeed = 0;                                 // Rom
    RatePacket ratePacket = RatePacket::Short;            // Rom
    BasebandVariant baseband = BasebandVariant::Family4;  // Baseband
    int uartFlavour = 0;                                  // Uart: the loader image of the mode
    // A ROM that may be of either generation: the speed step probes which
    // family it is and goes on as that family.
    bool probesGeneration = false;
};

// The RAM programs of a family, named as members of the builtin archive, and
// how hard the boot tries: the tries multiply the job's attempt count, the
// pause is slept after each failed try when it is above 0.
struct DownloaderRow {
    std::string_view downloader;  // empty: the family has no RAM programs
    std::string_view uploader;
    int triesPerAttempt = 1;
    int pauseMs = 0;
};

// Everything target-specific about one family. Families 7 and 8 are never
// chosen by the user: the probe of a family-1 ROM finds them.
struct CpuFamilyDescriptor {
    CpuFamily number;
    std::string_view description;  // empty: the family reads "UNKNOWN"
    bool internalRam;              // where its RAM downloader may run
    bool externalRam;
    BootParameters boot;
    DownloaderRow programs;
};

using CpuFamilyTable = std::span<const CpuFamilyDescriptor>;

// clang-format off
inline constexpr CpuFamilyDescriptor kCpuFamilyTable[] = {
    {0, "Autodetection", false, false, {}, {}},
    {1, "Alder", false, true,
     {.protocol = BootProtocol::Rom, .romWakeSpeed = 2400, .ratePacket = RatePacket::Short, .probesGeneration = true},
     {"dwlder_kite.bin", "uplder_kite.bin", 5, 100}},
    {2, "Yew", true, true, {.protocol = BootProtocol::Xmodem}, {"dwlder_wren.bin", "uplder_wren.bin", 5, 100}},
    {3, "Birch series and Hazel", false, true,
     {.protocol = BootProtocol::Rom, .romWakeSpeed = 4800, .ratePacket = RatePacket::Family3},
     {"dwlder_kite.bin", "uplder_kite.bin", 5, 100}},
    {4, "Cedar, Dogwood and related", true, true,
     {.protocol = BootProtocol::Baseband, .baseband = BasebandVariant::Family4},
     {"dwlder_lark.bin", "uplder_lark.bin", 1, 0}},
    {5, "Maple", true, true, {.protocol = BootProtocol::Baseband, .baseband = BasebandVariant::Family5},
     {"dwlder_plover.bin", "uplder_plover.bin", 1, 0}},
    {6, "Rowan", false, false, {}, {"dwlder_finch.bin", "uplder_finch.bin", 5, 100}},
    {7, "Spruce", false, true,
     {.protocol = BootProtocol::Rom, .romWakeSpeed = 2400, .ratePacket = RatePacket::Short},
     {"dwlder_heron.bin", "uplder_heron.bin", 5, 100}},
    {8, "Alder", false, true,
     {.protocol = BootProtocol::Rom, .romWakeSpeed = 2400, .ratePacket = RatePacket::Newer},
     {"dwlder_kite.bin", "uplder_kite.bin", 5, 100}},
    {9, "Rowan", false, false, {}, {}},
    {10, "Nutmeg", false, true, {.protocol = BootProtocol::Sum}, {"dwlder_egret.bin", "uplder_egret.bin", 5, 100}},
    {11, "Tupelo", true, false, {.protocol = BootProtocol::Uart, .uartFlavour = 0},
     {"dwlder_tern.bin", "uplder_tern.bin", 5, 100}},
    {12, "", true, false, {.protocol = BootProtocol::Uart, .uartFlavour = 1},
     {"dwlder_gannet.bin", "uplder_gannet.bin", 5, 100}},
};
// clang-format on

inline constexpr std::string_view kUnknownFamily = "UNKNOWN";

// The row of a family, or nullptr when the table has none.
constexpr const CpuFamilyDescriptor* FindFamily(CpuFamily family, CpuFamilyTable table = kCpuFamilyTable) {
    for (const CpuFamilyDescriptor& row : table) {
        if (row.number == family) return &row;
    }
    return nullptr;
}

// The CPU type number that automation clients pass, as an index.
inline constexpr std::array<CpuFamily, 12> kAutomationCpuTypes{0, 1, 2, 1, 3, 2, 0, 4, 5, 10, 11, 12};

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

// "UNKNOWN" for a family without a description of its own or a row.
constexpr std::string_view DescriptionOf(CpuFamily family) {
    const CpuFamilyDescriptor* row = FindFamily(family);
    return row && !row->description.empty() ? row->description : kUnknownFamily;
}

// The family's placements; a number outside the table has none.
struct CpuFamilyInfo {
    std::string_view description;
    bool internalRam;
    bool externalRam;
};
constexpr CpuFamilyInfo InfoOf(CpuFamily family) {
    const CpuFamilyDescriptor* row = FindFamily(family);
    if (!row) return {kUnknownFamily, false, false};
    return {DescriptionOf(family), row->internalRam, row->externalRam};
}

// The family of an automation client's CPU type; 0 from 12 on.
constexpr CpuFamily FamilyOfAutomationCpuType(std::uint32_t cpuType) {
    if (cpuType >= kAutomationCpuTypes.size()) return kCpuAutoDetect;
    return kAutomationCpuTypes[cpuType];
}

// The downloader row of a family, or nullptr when it has none.
constexpr const DownloaderRow* FindDownloader(CpuFamily family, CpuFamilyTable table = kCpuFamilyTable) {
    const CpuFamilyDescriptor* row = FindFamily(family, table);
    return row && !row->programs.downloader.empty() ? &row->programs : nullptr;
}

// As FindDownloader, but a family without a row fails the job with
// cvBootUnknownCpuException (182) carrying `failureText`: the boot and the
// installation each name the failure in their own words.
const DownloaderRow& DownloaderOf(CpuFamily family, std::string_view failureText,
                                  CpuFamilyTable table = kCpuFamilyTable);

// True when the family's downloader is installed through the UART download
// mode rather than by its boot ROM.
constexpr bool BootsThroughUartMode(CpuFamily family, CpuFamilyTable table = kCpuFamilyTable) {
    const CpuFamilyDescriptor* row = FindFamily(family, table);
    return row && row->boot.protocol == BootProtocol::Uart;
}

}  // namespace ostrel
