// The boot ROM of family 2: told the speed with one ASCII digit at 2400
// bit/s, then fed by XMODEM. A program for internal RAM goes directly; for
// external RAM a first stage goes first and takes the program in 32-byte
// blocks like the family-8 ROM.
#pragma once

#include <span>

#include "link/boot/cvBootMethod.h"

namespace ostrel {

class cvXmodemBootMethod : public cvBootMethod {
public:
    cvXmodemBootMethod(cvSerialPort& port, BootEnvironment& environment, int requestedSpeed);

    bool connect() override;
    // The speed was agreed in connect.
    bool setSpeed(int) override { return true; }
    void sendProgram(cvNamedSource& program) override;
    void finish() override {}
    bool supportsRam(bool) const override { return true; }
    void selectRam(bool external) override { sendDirectly_ = !external; }

private:
    void sendXmodem(cvNamedSource& source);
    void expectAck();

    int requestedSpeed_;
    bool sendDirectly_ = false;
};

}  // namespace ostrel
