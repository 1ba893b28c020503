// A local serial device through termios.
#pragma once

#include <termios.h>

#include "tester/SerialLine.h"

namespace ostrel::tamsic {

class TtyLine final : public SerialLine {
public:
    static std::unique_ptr<TtyLine> Open(const std::string& path, int& error);
    ~TtyLine() override;

    int descriptor() const override { return fd_; }
    int configure(int baud, bool hardwareHandshake) override;
    int setBaudRate(int baud) override;
    int setDtr(bool on) override;
    int setRts(bool on) override;
    int purge() override;
    int read(char* data, std::size_t size, std::size_t& got) override;
    int write(const char* data, std::size_t size, int stopFd) override;

private:
    // Private, so that a line comes from Open, which has already opened and locked the descriptor
    // passed here. The destructor closes it.
    explicit TtyLine(int fd) : fd_(fd) {}
    int setModemLine(int bit, bool on);

    int fd_;
    termios original_{};
    // Stays false when the first tcgetattr failed; original_ is then all zeros and must not be
    // written to the device.
    bool haveOriginal_ = false;
};

}  // namespace ostrel::tamsic
