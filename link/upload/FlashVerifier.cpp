#include "link/upload/FlashVerifier.h"

#include <cstdio>
#include <optional>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "link/command/RemoteCommands.h"
#include "link/command/cvCommandChannel.h"
#include "link/frame/Checks.h"
#include "link/steps/StepReporter.h"
#include "link/steps/StepRunner.h"
#include "package/archive/Sources.h"
#include "package/binary/BinaryFile.h"

namespace ostrel {
namespace {

constexpr std::uint8_t kGetCheckValue = NamedCommand("GET_FWCKSUM");
// Failed attempts in a row at one block before the read-back gives up: an
// upload job waits for ever, a verify must end.
constexpr int kReadBackAttempts = 10;

// digits is a minimum width, zero-filled: Hex(10, 2) gives 0x0A. The longest 32-bit value needs 11
// characters with its terminator, so the buffer suffices.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The file's image bytes, from the first byte the module stored.
class ImageReader {
public:
    // source_ only points at the source; file_ or raw_ owns it and must live as long as the
    // reader. Mind that BinaryFile and OpenSource take container and name in opposite order.
    explicit ImageReader(const WrittenImage& image) {
        if (image.afterHeader) {
            file_ = std::make_unique<BinaryFile>(image.container, image.name);
            if (!file_->opened()) throw cvIOException("Cannot open file " + image.name);
            source_ = &file_->source();
        } else {
            raw_ = OpenSource(image.name, image.container);
            source_ = raw_.get();
        }
    }

    // Up to `size` next bytes; fewer only at the end of the file.
    std::size_t read(std::uint8_t* out, std::size_t size) {
        // A source may return fewer bytes than asked for before its end, so reading goes on until
        // the request is filled or a read yields 0.
        std::size_t done = 0;
        while (done < size) {
            const std::size_t n = source_->read(out + done, size - done);
            if (n == 0) break;
            done += n;
        }
        return done;
    }

private:
    std::unique_ptr<BinaryFile> file_;
    NamedSourcePtr raw_;
    cvNamedSource* source_ = nullptr;
};

// What the module computes over the image's region; none when the module
// does not know the command.
std::optional<std::uint32_t> ModuleCheckValue(cvCommandChannel& channel, StepReporter& reporter,
                                              const WrittenImage& image) {
    std::vector<std::uint8_t> region(8);
    PutBigEndian32(region.data(), image.address);
    PutBigEndian32(region.data() + 4, image.size);
    try {
        std::uint32_t computed = 0;
        RunCommandStatement(reporter, "Verifying " + image.name,
                            [&] { computed = channel.executeForInt(cvCodeCommand(kGetCheckValue, region)); });
        return computed;
    } catch (const cvRuntimeException& e) {
        if (e.code() != code::kCommandUnavailable) throw;
        return std::nullopt;
    }
}

}  // namespace

FlashVerifier::FlashVerifier(std::string port, std::vector<WrittenImage> images)
    : port_(std::move(port)), unproven_(std::move(images)) {}

void FlashVerifier::checkValues(cvCommandChannel& channel, StepReporter& reporter) {
    std::vector<WrittenImage> left;
    for (const WrittenImage& image : unproven_) {
        if (!image.checkValue) {
            left.push_back(image);
            continue;
        }
        const std::optional<std::uint32_t> computed = ModuleCheckValue(channel, reporter, image);
        // image.checkValue is set at this point, so an empty answer never compares equal and the
        // image stays on the list.
        if (computed == image.checkValue) continue;
        if (computed) {
            DebugOutput(port_ + ": the check value of the flash under " + image.name + " is " + Hex(*computed, 8) +
                        ", the file's " + Hex(*image.checkValue, 8) + ": reading it back");
        }
        left.push_back(image);
    }
    // Replaced only after the loop: if a command throws, the list is still complete.
    unproven_ = std::move(left);
}

void FlashVerifier::readBack(const UploadLink& target, UploadTimeouts timeouts) {
    for (const WrittenImage& image : unproven_) {
        std::optional<std::string> difference = compare(target, image, timeouts);
        // Later images are read back too, but only the first difference is kept for the report.
        if (difference && !difference_) difference_ = std::move(difference);
    }
    unproven_.clear();
}

void FlashVerifier::requireProven() const {
    if (difference_) throw cvVerifyException(*difference_);
}

// Reads the whole region, so that the uploader ends its transfer, and names
// the first difference and how many bytes differ.
std::optional<std::string> FlashVerifier::compare(const UploadLink& target, const WrittenImage& image,
                                                  UploadTimeouts timeouts) {
    target.reporter.setDetail("Verifying " + image.name);
    ImageReader file(image);
    std::vector<std::uint8_t> expected;
    std::uint32_t offset = 0;
    std::optional<std::uint32_t> first;
    std::string what;
    std::uint64_t count = 0;
    auto note = [&](std::uint32_t at, std::string text) {
        if (!first) {
            first = at;
            what = std::move(text);
        }
        ++count;
    };
    const auto readRegion = [&](const UploadSink& sink) {
        try {
            return ReadRegion(target, {image.address, image.size}, sink, timeouts, kReadBackAttempts);
        } catch (const cvVerifyException& e) {
            throw cvVerifyException(port_ + ": the flash cannot be read back: " + image.name + " at " +
                                    Hex(image.address + offset, 8) + ": " + e.message());
        }
    };
    const std::uint64_t read = readRegion([&](const std::uint8_t* data, std::size_t size) {
        expected.resize(size);
        const std::size_t got = file.read(expected.data(), size);
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint32_t at = offset + static_cast<std::uint32_t>(i);
            if (i >= got)
                note(at, "past the end of the file");
            else if (data[i] != expected[i])
                note(at, "flash " + Hex(data[i], 2) + ", file " + Hex(expected[i], 2));
        }
        offset += static_cast<std::uint32_t>(size);
    });
    if (read < image.size) {
        note(static_cast<std::uint32_t>(read),
             "the module returned only " + std::to_string(read) + " of " + std::to_string(image.size) + " bytes");
    }
    if (!first) return std::nullopt;
    return port_ + ": the flash differs from " + image.name + " at " + Hex(image.address + *first, 8) + " (" + what +
           "; " + std::to_string(count) + (count == 1 ? " byte differs)" : " bytes differ)");
}

}  // namespace ostrel
