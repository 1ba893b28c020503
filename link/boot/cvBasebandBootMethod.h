// The baseband loader of families 4 and 5: one-letter commands at 115200
// bit/s with even parity, each confirmed with 'O', little-endian values,
// the program loaded in blocks of 32-bit words and started with a jump.
#pragma once

#include <cstdint>

#include "link/boot/cvBootMethod.h"
#include "link/cpu/CpuFamilies.h"

namespace ostrel {

// The two variants (BasebandVariant, a column of the family table) differ
// in how RAM is set up and in the line after the jump.

class cvBasebandBootMethod : public cvBootMethod {
public:
    // A probe during autodetection waits for the ROM's announcement within
    // the short probe window rather than the boot's.
    cvBasebandBootMethod(cvSerialPort& port, BootEnvironment& environment, BasebandVariant variant,
                         bool probing = false);

    bool connect() override;
    bool setSpeed(int bitsPerSecond) override;
    void sendProgram(cvNamedSource& program) override;
    void finish() override;
    bool supportsRam(bool) const override { return true; }
    void selectRam(bool external) override { externalRam_ = external; }

private:
    void command(const Bytes& bytes);
    void setRegister(std::uint32_t value);
    void loadBlock(const std::uint8_t* data, std::size_t count);
    void loadWords(std::initializer_list<std::uint32_t> words);
    void describeTarget();
    void expectO();

    BasebandVariant variant_;
    int syncTimeoutMs_;
    bool externalRam_;
};

}  // namespace ostrel
