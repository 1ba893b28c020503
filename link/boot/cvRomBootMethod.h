// The boot ROM of families 1, 3, 7 and 8: woken with "(" at 2400 or 4800
// bit/s, told the speed with a rate packet, fed in blocks of up to 32 bytes.
// The first stages of families 2, 10, 11 and 12 speak the same block
// protocol as family 8 once they run.
#pragma once

#include <memory>
#include <span>

#include "link/boot/BootLine.h"
#include "link/boot/cvBootMethod.h"
#include "link/cpu/CpuFamilies.h"

namespace ostrel {

// How the ROM is told the speed (RatePacket, a column of the family table):
// Short is 0x02 0x53 code check; Newer and Family3 are 0x04 0x53 code 0x43
// then 0x01 or 0x02, then check.

class cvRomBootMethod : public cvBootMethod {
public:
    // Sets the line to the wake-up speed, 8N1.
    cvRomBootMethod(cvSerialPort& port, BootEnvironment& environment, int wakeSpeed, RatePacket packet);
    // A first stage that talks like the family-8 ROM, reached on the line
    // as it is now.
    static std::unique_ptr<cvRomBootMethod> secondStage(cvSerialPort& port, BootEnvironment& environment);

    bool connect() override;
    bool setSpeed(int bitsPerSecond) override;
    void sendProgram(cvNamedSource& program) override;
    void finish() override;
    bool supportsRam(bool external) const override { return external; }
    void selectRam(bool) override {}

private:
    cvRomBootMethod(cvSerialPort& port, BootEnvironment& environment, RatePacket packet);
    void sendBlock(const Bytes& block);

    int wakeSpeed_ = 0;
    RatePacket packet_;
};

// Tells the older (family 7) from the newer (family 8) ROM of a family-1
// module right after it woke up at 2400 bit/s, and switches to the speed
// each supports. Returns 8, 7, or 0 when neither answered.
int ProbeFamilyOne(cvSerialPort& port, BootEnvironment& environment, int speed);

// The speeds these ROMs can be told to run at.
std::span<const RateCode> RomRates();

}  // namespace ostrel
