// Reads a region of the module's flash back into a file once the RAM
// uploader runs: the region check against the flash size, the start command
// that returns the first block size, and the block exchange, appended to
// the upload file in order.
//
//   UploadMemory({link, channel, reporter}, UploadRequestOf(job, flashSize));
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/upload/UploadBlockReader.h"

namespace ostrel {

class cvCommandChannel;
class StepReporter;
struct JobContext;

struct UploadRequest {
    std::string path;  // the upload file
    bool whole = false;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    std::uint32_t flashSize = 0;  // the target's FLASH_SIZE
};

// The request of an upload job; `flashSize` is the value the target
// reported as FLASH_SIZE.
UploadRequest UploadRequestOf(const JobContext& job, std::uint32_t flashSize);

struct UploadRegion {
    std::uint32_t start;
    std::uint32_t size;
};

// The whole flash, or the job's region; a region that ends past the flash
// raises cvMediaOverflowException.
UploadRegion CheckedUploadRegion(const UploadRequest& request);

struct UploadLink {
    cvTargetLink& link;
    cvCommandChannel& channel;
    StepReporter& reporter;
};

// Reads a region once the uploader runs and hands its bytes to `sink` in
// order, block by block. Returns the number of bytes read. `attemptLimit`
// is the block reader's (0: no bound).
using UploadSink = std::function<void(const std::uint8_t* data, std::size_t size)>;
std::uint64_t ReadRegion(const UploadLink& target, const UploadRegion& region, const UploadSink& sink,
                         UploadTimeouts timeouts = {}, int attemptLimit = 0);

// Writes the region into a new file beside the upload file, which replaces
// it once the region is whole; a region refused before the exchange leaves
// an empty file. Any other failure leaves the previous file as it was and
// names the path and the system's reason. Returns the number of bytes
// written.
std::uint64_t UploadMemory(const UploadLink& target, const UploadRequest& request, UploadTimeouts timeouts = {});

}  // namespace ostrel
