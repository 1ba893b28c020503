#include "link/firstStage/FirstStage.h"

namespace ostrel {

std::span<const std::uint8_t> UartLoader0();
std::span<const std::uint8_t> UartLoader1();

std::span<const std::uint8_t> UartLoader(int flavour) { return flavour == 0 ? UartLoader0() : UartLoader1(); }

}  // namespace ostrel
