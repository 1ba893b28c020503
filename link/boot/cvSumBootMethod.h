// The boot ROM of family 10: packets closed by the sum check pair, each
// answered with one byte. A first stage goes in 128-byte packets with an
// Adler-32 over it; once it runs it takes the program in 32-byte blocks like
// the family-8 ROM.
#pragma once

#include <span>

#include "link/boot/BootLine.h"
#include "link/boot/cvBootMethod.h"

namespace ostrel {

class cvSumBootMethod : public cvBootMethod {
public:
    cvSumBootMethod(cvSerialPort& port, BootEnvironment& environment, int requestedSpeed);

    bool connect() override;
    bool setSpeed(int bitsPerSecond) override;
    void sendProgram(cvNamedSource& program) override;
    void finish() override {}
    bool supportsRam(bool external) const override { return external; }
    void selectRam(bool) override {}

private:
    void sendFirstStage();
    void exchange(const Bytes& packet);
    bool resetLines();

    int requestedSpeed_;
    std::size_t packetSize_ = 0;
};

// The speeds this ROM can be told to run at.
std::span<const RateCode> SumRates();

}  // namespace ostrel
