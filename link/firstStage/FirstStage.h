// The first-stage programs that some boot protocols load before the RAM
// downloader. They are chip code, carried as opaque bytes and sent exactly
// as they are (the data files beside this header, embedded by the build).
#pragma once

#include <cstdint>
#include <span>

namespace ostrel {

// Loaded by XMODEM before the second stage (1440 bytes).
std::span<const std::uint8_t> XmodemFirstStage();
// Loaded in sum-checked packets before the second stage (1824 bytes).
std::span<const std::uint8_t> SumFirstStage();
// Pulled word by word in UART download mode: flavour 0 (31844 bytes) and
// flavour 1 (30932 bytes).
std::span<const std::uint8_t> UartLoader(int flavour);

}  // namespace ostrel
