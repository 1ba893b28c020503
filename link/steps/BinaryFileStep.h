// Downloads a binary file: INIT with the block of its kind, the stream, and
// the closing frame. A "bin" file is a raw binary placed at the job's
// RAW_BIN_ORIGIN; "qpb" and "cus" files are placed as their file header says.
#pragma once

#include <optional>
#include <string>

#include "link/steps/DownloadStep.h"
#include "link/steps/InitBlocks.h"
#include "link/steps/TerminalData.h"
#include "link/steps/WrittenImage.h"
#include "package/archive/cvNamedSource.h"
#include "package/binary/BinaryFile.h"

namespace ostrel {

class BinaryFileStep : public DownloadStep {
public:
    enum class Kind { RawBinary, WithHeader };

    BinaryFileStep(StepEnvironment& env, std::string name, Kind kind);

protected:
    void initialise() override;
    void sendContents() override;
    void complete() override;

private:
    void openRaw();
    void openWithHeader();
    [[noreturn]] void cannotOpen() const;
    std::optional<WrittenImage> writtenImage() const;

    StepEnvironment& env_;
    std::string name_;
    Kind kind_;
    NamedSourcePtr rawFile_;
    std::unique_ptr<BinaryFile> headerFile_;
    cvNamedSource* data_ = nullptr;  // the bytes to stream, in one of the two
    std::optional<FileHeader> header_;
    std::optional<TerminalData> trailer_;
    std::uint64_t streamSize_ = 0;
    InitBlock init_;
    std::uint32_t origin_ = 0;  // a raw binary's flash address
    std::array<std::uint8_t, 4> runningXor_{};
};

}  // namespace ostrel
