// Writes data into the module through the RAM downloader: the frame-length
// message, data frames with their answers, whole binary files, the size and
// date trailer, the end of download and the checksum lanes. Each operation
// returns false after setting the job's error code and status.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "classic/engine/ClassicSession.h"

namespace ostrel::classic {

class ClassicFlashWriter {
public:
    explicit ClassicFlashWriter(ClassicSession& session) : s_(session) {}

    // One data frame at the current address (which the caller advances). A
    // stop ends the sending as if the frame was accepted.
    bool sendDataFrame(std::span<const std::uint8_t> data);

    // Programs a binary at a flash address, the checksum lanes counting its
    // bytes when it is plain.
    bool programFile(const std::string& name, std::uint32_t address);
    // The size and date of the first binary after its data.
    bool sendTrailer(const std::string& name);
    bool endOfDownload();
    bool sendChecksum();

private:
    bool setFrameLength(std::size_t length);
    bool frameLengthAnswered(std::size_t length);
    // What the chunk may hold without passing the end of the flash.
    std::size_t fitToFlash(std::size_t length) const;
    void addToLanes(std::span<const std::uint8_t> data, std::uint64_t counter);

    ClassicSession& s_;
};

}  // namespace ostrel::classic
