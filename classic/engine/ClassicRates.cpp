#include "classic/engine/ClassicRates.h"

#include <charconv>
#include <string_view>

namespace ostrel::classic {
namespace {

struct RateEntry {
    std::string_view text;
    std::uint8_t code;
};

constexpr RateEntry kRates[] = {
    {"2400", 1}, {"4800", 2}, {"9600", 3}, {"115200", 7}, {"230400", 8}, {"460800", 9}, {"921600", 10},
};

constexpr std::uint8_t kDefaultCode = 7;
constexpr int kSpeedByteLimit = 115200;

}  // namespace

std::uint8_t RateCode(const std::string& rateText) {
    for (const RateEntry& entry : kRates) {
        if (entry.text == rateText) return entry.code;
    }
    return kDefaultCode;
}

int RateValue(const std::string& rateText) {
    int value = 0;
    const char* end = rateText.data() + rateText.size();
    const auto [at, error] = std::from_chars(rateText.data(), end, value);
    // The whole text must be consumed: "9600x" gives 0, and so do zero, negative and overflowing
    // values.
    if (error != std::errc{} || at != end || value <= 0) return 0;
    return value;
}

std::string CappedRate(const std::string& rateText) {
    // Text that is no number has value 0 and comes back unchanged; "230400" becomes "115200" and
    // "57600" stays.
    if (RateValue(rateText) > kSpeedByteLimit) return std::to_string(kSpeedByteLimit);
    return rateText;
}

}  // namespace ostrel::classic
