// Any bytes a client may send to a simulated module: the Telnet and COM-port
// layer, then the downloader's unit reader in command and stream mode.
#include <cstddef>
#include <cstdint>

#include "sim/downloader/UnitReader.h"
#include "sim/rfc2217/ComPortServer.h"

namespace {

using namespace ostrel::sim;

class UnitDevice : public SerialDevice {
public:
    void hostData(const std::uint8_t* bytes, std::size_t count) override {
        input.insert(input.end(), bytes, bytes + count);
        while (auto unit = downloader::takeUnit(input, streamMode, frameSize)) {
            if (unit->kind == downloader::Unit::Kind::Size && unit->size <= downloader::MAX_DATA_LENGTH) {
                frameSize = unit->size;
            }
            if (unit->kind == downloader::Unit::Kind::Frame) streamMode = !streamMode;
        }
    }
    void lineFormatChanged(const LineFormat&) override {}
    void setRts(bool on) override { streamMode = on; }
    void setDtr(bool) override {}
    void setBreak(bool) override {}
    void purge(bool toDevice, bool) override {
        if (toDevice) input.clear();
    }
    std::uint8_t modemLines() const override { return 0x30; }

    std::deque<std::uint8_t> input;
    bool streamMode = false;
    std::size_t frameSize = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UnitDevice device;
    Bytes out;
    ComPortServer server(device, out, "fuzz");
    // Two halves, so that state carries over a cut.
    server.received(data, size / 2);
    server.received(data + size / 2, size - size / 2);
    server.modemLinesChanged(0x30, 0x20);
    return 0;
}
