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

constexpr std::uint8_t kGetCheckValue = static_cast<std::uint8_t>(CommandCode("GET_FWCKSUM"));
constexpr ErrorCode kCommandUnavailable = 160;

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The file's image bytes, from the first byte the module stored.
class ImageReader {
public:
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
        RunCommandStatement(reporter, "Verifying " + image.name, [&] {
            computed = channel.executeForInt(cvCodeCommand(kGetCheckValue, region));
        });
        return computed;
    } catch (const cvRuntimeException& e) {
        if (e.code() != kCommandUnavailable) throw;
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
        if (computed == image.checkValue) continue;
        if (computed) {
            DebugOutput(port_ + ": the check value of the flash under " + image.name + " is " + Hex(*computed, 8) +
                        ", the file's " + Hex(*image.checkValue, 8) + ": reading it back");
        }
        left.push_back(image);
    }
    unproven_ = std::move(left);
}

void FlashVerifier::readBack(const UploadLink& target, UploadTimeouts timeouts) {
    for (const WrittenImage& image : unproven_) compare(target, image, timeouts);
    unproven_.clear();
}

void FlashVerifier::compare(const UploadLink& target, const WrittenImage& image, UploadTimeouts timeouts) {
    target.reporter.setDetail("Verifying " + image.name);
    ImageReader file(image);
    std::vector<std::uint8_t> expected;
    std::uint32_t offset = 0;
    auto differs = [&](std::uint32_t at, const std::string& what) {
        throw cvVerifyException(port_ + ": the flash differs from " + image.name + " at " +
                                Hex(image.address + at, 8) + " (" + what + ")");
    };
    const std::uint64_t read = ReadRegion(
        target, {image.address, image.size},
        [&](const std::uint8_t* data, std::size_t size) {
            expected.resize(size);
            const std::size_t got = file.read(expected.data(), size);
            for (std::size_t i = 0; i < size; ++i) {
                if (i >= got) differs(offset + static_cast<std::uint32_t>(i), "past the end of the file");
                if (data[i] != expected[i]) {
                    differs(offset + static_cast<std::uint32_t>(i),
                            "flash " + Hex(data[i], 2) + ", file " + Hex(expected[i], 2));
                }
            }
            offset += static_cast<std::uint32_t>(size);
        },
        timeouts);
    if (read < image.size) differs(static_cast<std::uint32_t>(read), "the module returned only " +
                                                                      std::to_string(read) + " of " +
                                                                      std::to_string(image.size) + " bytes");
}

}  // namespace ostrel
