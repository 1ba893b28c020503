// Proves that the module's flash holds the files a job downloaded. Images
// with a check value are asked of the module by GET_FWCKSUM while the
// downloader still runs; the others, and any whose check value differs,
// are read back through the uploader and compared byte for byte, so that a
// failure names the first address where flash and file differ.
//
//   FlashVerifier verifier("COM1", steps.WrittenImages());
//   verifier.checkValues(channel, reporter);      // downloader running
//   if (verifier.needsReadBack()) verifier.readBack(target, timeouts);  // uploader running
//   verifier.requireProven();
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/steps/WrittenImage.h"
#include "link/upload/MemoryUpload.h"

namespace ostrel {

class StepReporter;

class FlashVerifier {
public:
    FlashVerifier(std::string port, std::vector<WrittenImage> images);

    // GET_FWCKSUM over each image with a check value; a matching answer
    // proves the image. A module without the command leaves the image to
    // the read-back.
    void checkValues(cvCommandChannel& channel, StepReporter& reporter);

    bool needsReadBack() const { return !unproven_.empty(); }

    // Reads every unproven region whole and compares it with its file,
    // noting the first image that differs or comes back short. A block that
    // fails 10 times in a row raises cvVerifyException: the flash cannot be
    // read back.
    void readBack(const UploadLink& target, UploadTimeouts timeouts = {});

    // Raises cvVerifyException naming the port, the file, the first
    // differing address and how many bytes differ, when the read-back found
    // a difference.
    void requireProven() const;

private:
    std::optional<std::string> compare(const UploadLink& target, const WrittenImage& image, UploadTimeouts timeouts);

    std::string port_;
    std::vector<WrittenImage> unproven_;
    std::optional<std::string> difference_;
};

}  // namespace ostrel
