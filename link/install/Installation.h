// Puts a program into the module's RAM and starts it: the RAM downloader or
// uploader of the CPU family from the builtin archive, or the user's own
// binary for a RAM job. Then opens the session with the downloader.
#pragma once

#include <array>
#include <cstdint>

#include "link/boot/BootEnvironment.h"
#include "link/cpu/CpuFamilies.h"

namespace ostrel {

class cvTargetLink;
struct JobContext;

// Boots the module, installs the program, starts it and returns the final
// CPU family (1 becomes 7 or 8; 0 becomes the detected family).
// `families` is where each family's boot and RAM programs are looked up.
CpuFamily bootAndInstall(cvTargetLink& link, const JobContext& job, bool upload,
                         BootEnvironment& environment = BootEnvironment::system(),
                         CpuFamilyTable families = kCpuFamilyTable);

// The mode byte of the handshake: 2 when only uploaded images may be
// downloaded, 1 otherwise.
std::uint8_t HandshakeMode(const JobContext& job);

// The program's version, four parts, most significant first.
std::array<std::uint16_t, 4> ProgramVersion();

// Opens the session with the freshly started downloader (or uploader) at
// 115200 bit/s: our version, the mode and the time, then PORT_RATE and the
// switch to the job's speed. False when the downloader never acknowledged or
// the speed change failed; a different answer raises cvVersionErrorException.
bool DownloaderHandshake(cvTargetLink& link, int rate, std::uint8_t mode,
                         BootEnvironment& environment = BootEnvironment::system());

}  // namespace ostrel
