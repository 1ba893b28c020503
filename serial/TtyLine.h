// A local serial device through termios. The device is opened exclusively
// (TIOCEXCL and an flock) so that a second user is refused, and the settings
// found at open are restored at close. At open it asks the driver for its
// low-latency mode (USB adapters then pass each answer on at once instead of
// at their next latency tick) and gives back the driver's flags at close.
#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "serial/SerialLine.h"

namespace ostrel {

class TtyLine : public SerialLine {
public:
    explicit TtyLine(std::string devicePath);
    ~TtyLine() override;

    bool open(const StopEvent& stop) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    int descriptor() const override { return fd_; }
    bool apply(const LineSettings& settings) override;

    std::size_t readSome(std::uint8_t* buffer, std::size_t count, int timeoutMs) override;
    void write(const std::uint8_t* data, std::size_t count) override;
    void drain() override;
    std::size_t inputLength() override;
    void purge(bool input, bool output) override;

    void setRts(bool on) override;
    void setDtr(bool on) override;
    void setBreak(bool on) override;
    void setXonState(bool on) override;
    std::optional<ModemStatus> modemStatus() override;
    void waitModemChange(int timeoutMs) override;

private:
    bool refuseOpen(int error);
    // A failed call: the device's disappearance, or another broken line.
    [[noreturn]] void failed(int error);
    [[noreturn]] void lost();
    void enterLowLatency();
    void restoreLatency();
    void setModemBit(int bit, bool on);

    std::string path_;
    std::string named_;  // the path as messages name it, taken at open
    bool gone_ = false;  // the device went away: every later call fails at once
    int fd_ = -1;
    const StopEvent* stop_ = nullptr;
    termios saved_{};
    std::optional<int> savedSerialFlags_;  // the driver's flags before low latency
};

}  // namespace ostrel
