// The UART download mode of families 11 and 12: 32-bit little-endian command
// words, each acknowledged twice, through which the chip pulls a first-stage
// loader in bursts of words that it requests itself. The loader then takes
// the program in 32-byte blocks like the family-8 ROM.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "link/boot/cvBootMethod.h"

namespace ostrel {

class cvUartBootMethod : public cvBootMethod {
public:
    // Flavour 0 for family 11, 1 for family 12: they differ in the loader.
    cvUartBootMethod(cvSerialPort& port, BootEnvironment& environment, int flavour, int requestedSpeed);

    static constexpr int kModeSpeed = 115200;

    bool connect() override;
    bool setSpeed(int) override { return true; }
    void sendProgram(cvNamedSource& program) override;
    void finish() override {}
    bool supportsRam(bool external) const override { return !external; }
    void selectRam(bool) override {}

private:
    // Sends a command (its word, then its parameters) and reads its reply;
    // every acknowledge and reply is awaited for one second.
    void transaction(const std::string& name, bool retrying, int tries, const Bytes& command, std::uint8_t* reply,
                     std::size_t replyLength);
    std::uint16_t getInfo(bool retrying, int tries);
    void sendFirstStage();
    void serveRequest(std::span<const std::uint8_t> loader, std::size_t& position, std::uint32_t words);
    void sendBreak();

    int flavour_;
    int requestedSpeed_;
};

}  // namespace ostrel
