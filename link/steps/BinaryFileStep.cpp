#include "link/steps/BinaryFileStep.h"

#include <filesystem>

#include "core/Exceptions.h"
#include "core/FileNames.h"
#include "link/command/Media.h"
#include "link/command/RemoteCommands.h"
#include "link/command/cvCommandChannel.h"
#include "link/steps/StepEnvironment.h"
#include "package/archive/Sources.h"
#include "link/steps/StepReporter.h"
#include "package/interp/cvParameterSet.h"

namespace ostrel {
namespace {

constexpr std::size_t kCheckValueOffset = 24;

}  // namespace

BinaryFileStep::BinaryFileStep(StepEnvironment& env, std::string name, Kind kind)
    : env_(env), name_(std::move(name)), kind_(kind) {}

void BinaryFileStep::initialise() {
    env_.reporter.setStatus("Downloading binary file " + name_);
    env_.reporter.setDetail("Initialisation");
    if (kind_ == Kind::RawBinary)
        openRaw();
    else
        openWithHeader();
    env_.channel.execute(cvCodeCommand(kInitCommand, init_));
}

// A raw binary is the whole file, from its first byte, whatever it starts
// with: the INIT block announces the file's size and the data must match it.
void BinaryFileStep::openRaw() {
    try {
        rawFile_ = OpenPackageFile(env_, name_);
    } catch (const cvIOException&) {
        cannotOpen();
    }
    data_ = rawFile_.get();
    const std::uint64_t size = rawFile_->size();
    if (!env_.job.doNotSendTerminalData) trailer_ = MakeTerminalData(size, rawFile_->modificationTime());
    streamSize_ = size;
    origin_ = static_cast<std::uint32_t>(env_.variables.getInteger("RAW_BIN_ORIGIN"));
    init_ = RawBinaryInitBlock(static_cast<std::uint32_t>(size), origin_, trailer_.has_value());
}

void BinaryFileStep::openWithHeader() {
    auto file = std::make_unique<BinaryFile>(ContainerOf(env_, name_), name_);
    if (!file->opened()) cannotOpen();
    header_ = file->header();
    const std::uint64_t total = file->totalSize();
    streamSize_ = header_ ? (total > kFileHeaderSize ? total - kFileHeaderSize : 0) : total;
    if (!header_ && !env_.job.doNotSendTerminalData) {
        trailer_ = MakeTerminalData(total, file->source().modificationTime());
    }
    init_ = HeaderInitBlock(header_ ? &*header_ : nullptr);
    // The reader's source is left where the image data start.
    data_ = &file->source();
    headerFile_ = std::move(file);
}

// Names the path that was tried when the file was looked for in a folder.
void BinaryFileStep::cannotOpen() const {
    const std::string path = PlainFileIn(ContainerOf(env_, name_), name_);
    throw cvIOException("Cannot open file " + (path.empty() ? name_ : path));
}

void BinaryFileStep::sendContents() {
    env_.reporter.setDetail("Sending contents...");
    const std::uint64_t total = streamSize_ + (trailer_ ? kTerminalDataSize : 0);
    TransferScope progress(env_.reporter, total);
    bool started = false;
    FileStreamSource stream(*data_, trailer_ ? &*trailer_ : nullptr, [&](std::uint64_t delivered) {
        progress.update(delivered);
        if (delivered == 0 || started) return;
        started = true;
        env_.reporter.flashImageStarted();
    });
    cvStreamSender(env_.link, stream, env_.streamTimeouts).send();
    runningXor_ = stream.runningXor();
}

void BinaryFileStep::complete() {
    env_.reporter.setDetail("Completing the download");
    if (trailer_) {
        env_.channel.sendRawAndReceive(runningXor_.data(), 4);
    } else if (header_ && header_->hasCheckValue() && header_->downloadKind != 0) {
        // The check value goes back exactly as the file stores it.
        env_.channel.sendRawAndReceive(header_->bytes.data() + kCheckValueOffset, 4);
    } else {
        env_.channel.sendRawAndReceive(nullptr, 0);
    }
    env_.reporter.flashImageCompleted();
    if (auto image = writtenImage()) env_.reporter.flashImageWritten(*image);
}

// The region the module now holds for this file, when it is flash: a raw
// binary at its origin (the trailer is not stored), an image with a header
// where the header puts it, its 32-byte extension included. A file without
// header announced no region, and extension media are not flash.
std::optional<WrittenImage> BinaryFileStep::writtenImage() const {
    WrittenImage image;
    image.name = name_;
    image.container = ContainerOf(env_, name_);
    if (kind_ == Kind::RawBinary) {
        image.address = origin_;
        image.size = static_cast<std::uint32_t>(streamSize_);
        return image;
    }
    if (!header_ || IsExtensionMedium(header_->medium)) return std::nullopt;
    image.afterHeader = true;
    image.address = header_->startAddress;
    image.size = AnnouncedImageSize(*header_);
    if (header_->hasCheckValue()) image.checkValue = header_->checkValue;
    return image;
}

}  // namespace ostrel
