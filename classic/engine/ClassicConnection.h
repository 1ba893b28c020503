// The opening of a session with the RAM downloader, after the first
// handshake: its version against the program's, the speed change, the start
// frame that announces the job, and the flash detection that answers it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "classic/engine/ClassicSession.h"

namespace ostrel::classic {

// The first three components of the program version, each cut to a byte;
// empty when the version is unavailable.
using ProgramVersion = std::optional<std::array<std::uint8_t, 3>>;
ProgramVersion BuiltProgramVersion();

bool CheckVersion(ClassicSession& session, const ProgramVersion& version);
bool ChangeSpeedAndStart(ClassicSession& session, std::uint32_t randomSeed);
bool DetectFlash(ClassicSession& session);

}  // namespace ostrel::classic
