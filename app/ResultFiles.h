// The result files of a "-C" run, beside the program: "Dwl.trc" holds
// "Exit Code: <mask>" and "Exit.trc" holds "<mask>", the mask in lower-case
// hexadecimal without leading zeros, bit n-1 set when the job on COMn
// succeeded. Ports past COM32 simply make the number longer: a run of 32
// ports or fewer reads exactly as a 32-bit mask.
#pragma once

#include <bitset>
#include <string>

namespace ostrel {

// Ports 1 to 254 (255 names all ports and is never a job).
class SuccessMask {
public:
    void Set(int portNumber);
    bool Test(int portNumber) const;
    std::string Hex() const;

private:
    std::bitset<256> bits_;
};

// Writes both files, each replaced whole; failures are silent, and without
// "Dwl.trc" nothing is written at all.
void WriteResultFiles(const std::string& moduleDir, const SuccessMask& mask);

}  // namespace ostrel
