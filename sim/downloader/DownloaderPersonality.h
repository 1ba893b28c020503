// The RAM downloader as the module runs it once installed: the frame
// protocol (ACK/NAK, resynchronisation by CTS handshake), command replies,
// stream reception into the module's flash, extension media or RAM, and the
// faults of the module's rules that concern these units.
//
// The CTS handshake is CtsHandshake's. Bytes are taken whatever CTS says, so
// a host that does not resynchronise is still served.
#pragma once

#include <deque>
#include <memory>

#include "sim/core/Personality.h"
#include "sim/downloader/Commands.h"
#include "sim/downloader/CtsHandshake.h"
#include "sim/downloader/DownloaderSettings.h"
#include "sim/downloader/StreamReceiver.h"
#include "sim/downloader/Transmitter.h"
#include "sim/downloader/UnitReader.h"
#include "sim/downloader/UploadSender.h"

namespace ostrel::sim::downloader {

class DownloaderPersonality final : public Personality {
public:
    explicit DownloaderPersonality(ModuleLine& line);

    void started() override;
    void connected() override;
    void disconnected() override;
    void received(const std::uint8_t* bytes, std::size_t count) override;
    void rtsSet(bool on) override { handshake_.rtsSet(on); }
    void inputPurged() override { input_.clear(); }
    void timer() override;

private:
    enum class Mode { Commands, Stream, Closing };

    void process();
    void handleUnit(const Unit& unit);
    void handleFrame(const Bytes& payload);
    void handleCommand(const Bytes& payload);
    void handleSize(std::uint16_t size);
    void handleData(const Unit& unit);
    void refuse();
    void reset();
    // The session report keeps the host's turnaround in a stream apart.
    void setMode(Mode mode);

    ModuleLine& line_;
    DownloaderSettings settings_;
    StreamReceiver stream_;
    std::unique_ptr<Commands> commands_;
    Transmitter tx_;
    UploadSender upload_;
    std::deque<std::uint8_t> input_;
    CtsHandshake handshake_;
    Mode mode_ = Mode::Commands;
    std::uint64_t frames_ = 0, commandFrames_ = 0, dataFrames_ = 0, sizeMessages_ = 0;
};

}  // namespace ostrel::sim::downloader
