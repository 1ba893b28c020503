// The interface every CPU family's boot ROM protocol implements: wake the
// ROM, agree the download speed, move a program into target RAM and start
// it. A method uses the job's port without owning it. connect and setSpeed
// return false when the ROM did not answer as expected; the boot sequence
// retries or reports that.
#pragma once

#include "link/boot/BootEnvironment.h"
#include "link/boot/BootLine.h"
#include "link/port/cvSerialPort.h"
#include "package/archive/cvNamedSource.h"

namespace ostrel {

class cvBootMethod {
public:
    cvBootMethod(cvSerialPort& port, BootEnvironment& environment) : port_(port), environment_(environment) {}
    virtual ~cvBootMethod() = default;
    cvBootMethod(const cvBootMethod&) = delete;
    cvBootMethod& operator=(const cvBootMethod&) = delete;

    virtual bool connect() = 0;
    // Agrees the speed with the ROM and switches the PC port to it.
    virtual bool setSpeed(int bitsPerSecond) = 0;
    virtual void sendProgram(cvNamedSource& program) = 0;
    // Starts the program sent.
    virtual void finish() = 0;
    // Whether the program can go to external (true) or internal RAM.
    virtual bool supportsRam(bool external) const = 0;
    virtual void selectRam(bool external) = 0;

protected:
    const BootTimeouts& limits() const { return environment_.timeouts().boot; }

    cvSerialPort& port_;
    BootEnvironment& environment_;
};

}  // namespace ostrel
