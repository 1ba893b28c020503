// The error numbers that the target sends after answer 0x45, and the
// exception each one raises.
#pragma once

#include <cstdint>

namespace ostrel {

// Raises the exception of a target error number (161 for unknown numbers).
[[noreturn]] void RaiseTargetError(std::uint32_t number);

}  // namespace ostrel
