// The result of a job: 0 is success, every other value has a text in the
// message table (Messages.h).
#pragma once

#include <cstdint>

namespace ostrel {

using ErrorCode = std::int32_t;

inline constexpr ErrorCode kSuccess = 0;
inline constexpr ErrorCode kAborted = 1;

}  // namespace ostrel
