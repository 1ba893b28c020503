// The target CPU family number that a job is asked for; 0 means "detect at
// boot". The tables built on it (models, boot methods, downloaders) belong
// to the target link.
#pragma once

#include <cstdint>

namespace ostrel {

using CpuFamily = std::int32_t;

inline constexpr CpuFamily kCpuAutoDetect = 0;

}  // namespace ostrel
