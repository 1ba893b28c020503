// The downloader and uploader images of the UART-mode families 11 and 12.
// They are read whole from the builtin archive; the downloader image then
// takes the configuration block of the job's customization data, so that
// the downloader starts with the module's own settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/boot/BootLine.h"
#include "link/cpu/CpuFamilies.h"

namespace ostrel {

class BootEnvironment;
struct JobContext;

struct UdmImages {
    Bytes downloader;
    Bytes uploader;
};

// Reads both images of the family and patches the downloader image from
// "config.cus" of the job's package file, then from its first customization
// file (a later patch replaces an earlier one).
UdmImages PrepareUdmImages(CpuFamily family, const JobContext& job, BootEnvironment& environment);

// Inflates zlib data and copies its configuration block into the image:
// "PART" at offset 8, the 264 bytes at offset 0x30010 of the inflated data
// at offset 12. Data that does not inflate, or that is too short to hold the
// block, leaves the image as it was, with a diagnostic line; returns whether
// the image was patched.
bool PatchConfiguration(Bytes& image, const std::uint8_t* compressed, std::size_t size, BootEnvironment& environment);

}  // namespace ostrel
