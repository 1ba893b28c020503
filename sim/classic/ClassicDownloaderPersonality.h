// The classic RAM downloader, as the classic ROM starts it (or as a module
// starts with --personality classic-downloader). It starts at 2400 bit/s
// 8N1 and speaks the classic protocol: the 0x5A/0xA5/0x06/0x06 handshake
// (the first one followed by the four version bytes), the speed code, the
// start frame (answered with the flash detection), erase with its address
// reports, frame lengths and data frames into flash, end of download, the
// checksum of a single binary, EEPROM parameters, customization blocks,
// flash upload and termination.
//
// CTS is on while the downloader listens. When the host raises RTS (its
// resynchronisation) the downloader forgets a half-received message and
// drops CTS; when RTS falls CTS comes back.
#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "sim/classic/ClassicSettings.h"
#include "sim/classic/ErasePlan.h"
#include "sim/classic/ProgramWriter.h"
#include "sim/classic/StartFrame.h"
#include "sim/core/Personality.h"

namespace ostrel::sim::classic {

class ClassicDownloaderPersonality final : public Personality {
public:
    explicit ClassicDownloaderPersonality(ModuleLine& line);

    void started() override { reset(); }
    void connected() override { reset(); }
    void received(const std::uint8_t* bytes, std::size_t count) override;
    void rtsSet(bool on) override;
    void timer() override;

private:
    // Raw phases: what the next bytes are when they are no command.
    enum class Phase { Commands, RateCode, StartFrame, Checksum, EraseAck, Stopped };

    struct CustomizationBlock {
        std::uint8_t kind;
        std::uint32_t address;
        std::uint32_t size;
    };

    void reset();
    void process();
    bool step();
    bool command();
    std::optional<Bytes> take(std::size_t count);
    // Applies the fault of a message of this kind: false when the message
    // must not be answered (mute, refusal sent, dead).
    bool answered(MessageKind kind, const Bytes& refusal);
    void log(const std::string& text);

    void handshake();
    void handshakeAnswer(std::uint8_t byte);
    void rateCode(std::uint8_t code);
    bool startFrame();
    void flashDetection();
    void eraseRequest();
    void eraseAck(std::uint8_t byte);
    void eraseNextStep();
    bool frameLengthOrEnd();
    void frameLength(const Bytes& message);
    bool dataFrame();
    std::unique_ptr<ProgramWriter> nextWriter();
    void endOfDownload();
    void finishBinary();
    bool checksum();
    bool eepromParameter();
    void eepromEnd();
    bool customizationBegin();
    bool customizationEnd();
    bool uploadEnter();
    bool uploadRequest();
    void sendUploadData(std::uint32_t offset, bool corrupt);
    void terminate();

    ModuleLine& line_;
    ClassicSettings settings_;
    std::deque<std::uint8_t> input_;
    Phase phase_ = Phase::Commands;
    bool awaitingHandshakeAck_ = false;
    bool versionSent_ = false;
    std::optional<StartFrame> start_;
    std::optional<std::size_t> frameLength_;  // data bytes of a data frame
    std::unique_ptr<ProgramWriter> writer_;
    std::size_t binariesDone_ = 0;
    std::array<std::uint8_t, 4> expectedLanes_{};
    std::optional<CustomizationBlock> block_;
    std::vector<EraseStep> eraseSteps_;
    std::size_t eraseNext_ = 0;
    bool eraseReportPending_ = false;
    bool erased_ = false;
    bool wrongEraseReport_ = false;
    bool uploading_ = false;
    std::size_t uploadFrames_ = 0;
    std::size_t eepromParameters_ = 0;
    Bytes ram_;
};

}  // namespace ostrel::sim::classic
