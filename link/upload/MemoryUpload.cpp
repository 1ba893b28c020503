#include "link/upload/MemoryUpload.h"

#include <fstream>
#include <vector>

#include "core/Exceptions.h"
#include "core/JobContext.h"
#include "link/command/RemoteCommands.h"
#include "link/command/cvCommandChannel.h"
#include "link/frame/Checks.h"
#include "link/frame/cvTargetLink.h"
#include "link/steps/StepReporter.h"
#include "link/steps/StepRunner.h"

namespace ostrel {
namespace {

// The upload file: binary, appended in block order.
class UploadFile {
public:
    explicit UploadFile(std::string path) : path_(std::move(path)) {
        out_.open(path_, std::ios::binary | std::ios::trunc);
        if (!out_) throw cvIOException("Cannot open " + path_);
    }

    void append(const std::uint8_t* data, std::size_t size) {
        out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out_) throw cvIOException("Cannot write into " + path_);
    }

    void close() {
        out_.close();
        if (!out_) throw cvIOException("Cannot write into " + path_);
    }

private:
    std::string path_;
    std::ofstream out_;
};

std::uint32_t StartUpload(const UploadLink& target, const UploadRegion& region) {
    std::vector<std::uint8_t> arguments(8);
    PutBigEndian32(arguments.data(), region.start);
    PutBigEndian32(arguments.data() + 4, region.size);
    std::uint32_t blockSize = 0;
    RunCommandStatement(target.reporter, "Starting upload...", [&] {
        blockSize = target.channel.executeForInt(cvCodeCommand(kCommandUpload, arguments));
    });
    return blockSize;
}

}  // namespace

UploadRequest UploadRequestOf(const JobContext& job, std::uint32_t flashSize) {
    return {job.uploadDirectory + "/" + job.uploadFileName, job.uploadWhole, job.uploadStartAddress,
            job.uploadSize, flashSize};
}

UploadRegion CheckedUploadRegion(const UploadRequest& request) {
    if (request.whole) return {0, request.flashSize};
    if (std::uint64_t{request.start} + request.size > request.flashSize) throw cvMediaOverflowException();
    return {request.start, request.size};
}

std::uint64_t UploadMemory(const UploadLink& target, const UploadRequest& request, UploadTimeouts timeouts) {
    UploadFile file(request.path);
    const UploadRegion region = CheckedUploadRegion(request);
    const std::uint64_t written = ReadRegion(
        target, region, [&](const std::uint8_t* data, std::size_t size) { file.append(data, size); }, timeouts);
    file.close();
    return written;
}

std::uint64_t ReadRegion(const UploadLink& target, const UploadRegion& region, const UploadSink& sink,
                         UploadTimeouts timeouts, int attemptLimit) {
    UploadBlockReader reader(target.link, StartUpload(target, region), timeouts, attemptLimit);
    target.link.resynchronise(timeouts.resyncMs);
    target.reporter.setStatus("Uploading the memory...");

    TransferScope progress(target.reporter, region.size);
    std::vector<std::uint8_t> block(UploadBlockReader::kMaxBlockSize);
    std::uint64_t read = 0;
    while (const std::size_t length = reader.readBlock(block.data())) {
        sink(block.data(), length);
        read += length;
        progress.update(read);
    }
    return read;
}

}  // namespace ostrel
