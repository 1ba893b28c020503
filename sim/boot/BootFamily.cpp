/*
 * Holds the fixed tables of the simulated families and of the line speeds, and answers lookups and
 * listings from them. findFamily(), familyList() and ramDefaults() walk the same family table, so
 * a row added there shows up in all three; speedAt() serves the speed table by index.
 */
#include "sim/boot/BootFamily.h"

#include <array>

#include "sim/rfc2217/SerialLineState.h"

namespace ostrel::sim::boot {

namespace {

constexpr std::uint32_t K = 1024;

// RAM sizes are those of the models; the ROM loads its program into the
// external RAM (families 1, 3, 7, 8, 10), the internal RAM (11, 12) or
// either (2, 4, 5). First stages run from internal RAM.
constexpr std::array<FamilyModel, 10> families = {{
    {1, "dwlder_kite.bin", "uplder_kite.bin", 32 * K, 2048 * K, 0, stopsize::ONE},
    {2, "dwlder_wren.bin", "uplder_wren.bin", 64 * K, 1024 * K, 1440, stopsize::ONE},
    {3, "dwlder_kite.bin", "uplder_kite.bin", 32 * K, 2048 * K, 0, stopsize::ONE},
    {4, "dwlder_lark.bin", "uplder_lark.bin", 256 * K, 4096 * K, 0, stopsize::TWO},
    {5, "dwlder_plover.bin", "uplder_plover.bin", 128 * K, 2048 * K, 0, stopsize::ONE},
    {7, "dwlder_heron.bin", "uplder_heron.bin", 32 * K, 1024 * K, 0, stopsize::ONE},
    {8, "dwlder_kite.bin", "uplder_kite.bin", 32 * K, 2048 * K, 0, stopsize::ONE},
    {10, "dwlder_egret.bin", "uplder_egret.bin", 64 * K, 4096 * K, 1824, stopsize::ONE},
    {11, "dwlder_tern.bin", "uplder_tern.bin", 512 * K, 0, 31844, stopsize::ONE},
    {12, "dwlder_gannet.bin", "uplder_gannet.bin", 512 * K, 0, 30932, stopsize::ONE},
}};

// The order matters to the protocol: BasebandProtocol turns its speed code into an index here, so
// an entry inserted in front would shift the codes.
constexpr std::array<std::uint32_t, SPEED_COUNT> speeds = {2400,  4800,   9600,   19200, 38400,
                                                           57600, 115200, 230400, 460800};

}  // namespace

// The pointer leads into the static table and stays valid; a number without a row, such as 6 or 9,
// gives null.
const FamilyModel* findFamily(int family) {
    for (const auto& model : families) {
        if (model.family == family) return &model;
    }
    return nullptr;
}

std::string familyList() {
    std::string list;
    for (const auto& model : families) list += (list.empty() ? "" : ", ") + std::to_string(model.family);
    return list;
}

std::string ramDefaults(Placement placement) {
    std::string list;
    for (const auto& model : families) {
        const std::uint32_t size = placement == Placement::Internal ? model.internalRam : model.externalRam;
        // Family 11 reads "11 512K" for internal RAM and "11 0" for external. The division drops a
        // remainder, so sizes need to be whole multiples of K to be shown exactly.
        list += (list.empty() ? "" : ", ") + std::to_string(model.family) + " " +
                (size == 0 ? std::string("0") : std::to_string(size / K) + "K");
    }
    return list;
}

std::optional<std::uint32_t> speedAt(int index) {
    // A negative index has to be caught before the cast below, which would turn it into a huge
    // one.
    if (index < 0 || index >= SPEED_COUNT) return std::nullopt;
    return speeds[static_cast<std::size_t>(index)];
}

const char* placementName(Placement placement) {
    return placement == Placement::Internal ? "internal RAM" : "external RAM";
}

}  // namespace ostrel::sim::boot
