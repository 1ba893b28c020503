/*
 * Keeps one bit per port and writes the mask as hexadecimal text into two files.
 */
#include "app/ResultFiles.h"

#include "core/AtomicFile.h"

namespace ostrel {

void SuccessMask::Set(int portNumber) {
    if (portNumber >= 1 && portNumber <= 254) bits_.set(static_cast<std::size_t>(portNumber - 1));
}

bool SuccessMask::Test(int portNumber) const {
    return portNumber >= 1 && portNumber <= 254 && bits_.test(static_cast<std::size_t>(portNumber - 1));
}

std::string SuccessMask::Hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Goes from the highest four bits down and skips zeros until the first digit is out; later
    // zeros are kept. Ports 1 and 6 set bits 0 and 5, giving "21"; port 5 alone gives "10".
    for (std::size_t nibble = bits_.size() / 4; nibble-- > 0;) {
        unsigned value = 0;
        for (std::size_t bit = 4; bit-- > 0;) value = value * 2 + bits_.test(nibble * 4 + bit);
        if (value != 0 || !hex.empty()) hex += kDigits[value];
    }
    return hex.empty() ? "0" : hex;
}

void WriteResultFiles(const std::string& moduleDir, const SuccessMask& mask) {
    const std::string hex = mask.Hex();
    if (WriteFileAtomically(moduleDir + "/Dwl.trc", "Exit Code: " + hex))
        WriteFileAtomically(moduleDir + "/Exit.trc", hex);
}

}  // namespace ostrel
