// The checks a classic job passes before its thread is created: headers
// this engine cannot handle, binaries that share an address or overlap, and
// more binaries than the start frame can announce. The message names the
// files and what was expected.
#pragma once

#include <cstdint>
#include <string>

#include "classic/engine/ClassicJob.h"

namespace ostrel::classic {

struct StartRefusal {
    std::int32_t code = 0;  // 0: the job may start
    std::string message;
};

StartRefusal ValidateStart(const ClassicJob& job);

}  // namespace ostrel::classic
