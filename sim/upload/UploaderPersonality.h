// The RAM uploader as the module runs it once a boot installed it (or from
// power-on, for tests that skip the boot). It speaks the downloader's frame
// protocol at the same start rate: the version hello, HWDETECT for the
// variables, PORT_RATE, the resets, and the upload command 0x60 whose region
// then goes out in blocks. It carries no download code: any other command is
// answered "command unavailable" (0xDD) unless --reply scripts it.
//
// The CTS handshake is the downloader's (CtsHandshake); CTS drops at once
// after a NAK or the host's 0x45 too, and a block left without an answer goes
// again once RTS is back.
#pragma once

#include <deque>
#include <memory>

#include "sim/core/Personality.h"
#include "sim/downloader/Commands.h"
#include "sim/downloader/CtsHandshake.h"
#include "sim/downloader/DownloaderSettings.h"
#include "sim/downloader/Transmitter.h"
#include "sim/downloader/UnitReader.h"
#include "sim/downloader/UploadSender.h"
#include "sim/upload/BlockLine.h"

namespace ostrel::sim::upload {

class UploaderPersonality final : public Personality {
public:
    explicit UploaderPersonality(ModuleLine& line);

    void started() override;
    void connected() override { handshake_.restart(); }
    void disconnected() override { handshake_.restart(); }
    void received(const std::uint8_t* bytes, std::size_t count) override;
    void rtsSet(bool on) override { handshake_.rtsSet(on); }
    void inputPurged() override { input_.clear(); }
    void timer() override;

private:
    void process();
    void answerBlock(std::uint8_t answer);
    void handleUnit(const downloader::Unit& unit);
    void handleCommand(const downloader::Bytes& payload);
    bool carries(std::uint8_t code) const;
    void reset();

    ModuleLine& line_;
    downloader::DownloaderSettings settings_;
    std::unique_ptr<downloader::Commands> commands_;
    downloader::Transmitter tx_;
    BlockLine blockLine_;
    downloader::UploadSender upload_;
    std::deque<std::uint8_t> input_;
    downloader::CtsHandshake handshake_;
    std::uint64_t frames_ = 0, commandFrames_ = 0;
};

}  // namespace ostrel::sim::upload
