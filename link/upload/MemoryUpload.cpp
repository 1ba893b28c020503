#include "link/upload/MemoryUpload.h"

#include <vector>

#include "core/AtomicFile.h"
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

// The upload file: binary, appended in block order, beside the previous one
// until the upload is whole. A failed upload leaves the previous file.
class UploadFile {
public:
    explicit UploadFile(std::string path) : path_(std::move(path)), file_(path_) {
        if (!file_.IsOpen()) throw cvIOException("Cannot open " + path_ + ": " + file_.Error());
    }

    void append(const std::uint8_t* data, std::size_t size) {
        if (!file_.Write({reinterpret_cast<const char*>(data), size}))
            throw cvIOException("Cannot write into " + path_ + ": " + file_.Error());
    }

    void close() {
        if (!file_.Commit()) throw cvIOException("Cannot write into " + path_ + ": " + file_.Error());
    }

private:
    std::string path_;
    FileReplacement file_;
};

std::uint32_t StartUpload(const UploadLink& target, const UploadRegion& region) {
    std::vector<std::uint8_t> arguments(8);
    PutBigEndian32(arguments.data(), region.start);
    PutBigEndian32(arguments.data() + 4, region.size);
    std::uint32_t blockSize = 0;
    RunCommandStatement(target.reporter, "Starting upload...",
                        [&] { blockSize = target.channel.executeForInt(cvCodeCommand(kCommandUpload, arguments)); });
    return blockSize;
}

}  // namespace

UploadRequest UploadRequestOf(const JobContext& job, std::uint32_t flashSize) {
    return {job.uploadDirectory + "/" + job.uploadFileName, job.uploadWhole, job.uploadStartAddress, job.uploadSize,
            flashSize};
}

UploadRegion CheckedUploadRegion(const UploadRequest& request) {
    if (request.whole) return {0, request.flashSize};
    // The sum is formed in 64 bits: start 0xFFFFF000 with size 0x2000 would wrap to 0x1000 in 32
    // bits and pass. A region ending exactly at the flash size is accepted.
    if (std::uint64_t{request.start} + request.size > request.flashSize) throw cvMediaOverflowException();
    return {request.start, request.size};
}

std::uint64_t UploadMemory(const UploadLink& target, const UploadRequest& request, UploadTimeouts timeouts) {
    UploadFile file(request.path);
    UploadRegion region{};
    try {
        region = CheckedUploadRegion(request);
    } catch (const cvMediaOverflowException&) {
        file.close();  // a refused region leaves an empty file
        throw;
    }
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
