#include "formats/eeprom/cvEepromParameter.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "core/Exceptions.h"

namespace ostrel {
namespace {

// Longer texts cannot travel in one command frame; refusing them also keeps
// a mistyped size from asking for gigabytes of padding.
constexpr std::int32_t kMaxTextSize = 255;

// Indexed by the type code.
struct TypeRule {
    std::int32_t min;
    std::int32_t max;
    int bytes;
    const char* belowText;
    const char* aboveText;
};
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr TypeRule kTypeRules[] = {
    {0, 255, 1, "expecting unsigned value", "unsigned char value overflow"},
    {-128, 127, 1, "s8 value overflow", "s8 value overflow"},
    {0, 65535, 2, "expecting unsigned value", "u16 value overflow"},
    {-32768, 32767, 2, "s16 value overflow", "s16 value overflow"},
    {kMin32, kMax32, 4, "", ""},
    {kMin32, kMax32, 4, "", ""},
};

}  // namespace

cvEepromParameter::cvEepromParameter(std::string name, std::uint32_t identifier, std::int32_t size)
    : name_(std::move(name)), identifier_(identifier), size_(size) {}

void cvEepromParameter::appendValue(std::int32_t value, EepromValueType type) {
    const auto code = static_cast<std::size_t>(type);
    if (code >= std::size(kTypeRules)) throw cvEepromException("unknown type for " + name_);
    const TypeRule& rule = kTypeRules[code];
    if (value < rule.min) throw cvEepromException(rule.belowText);
    if (value > rule.max) throw cvEepromException(rule.aboveText);
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < rule.bytes; ++i) data_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void cvEepromParameter::appendText(std::string_view text) {
    if (const auto last = text.find_last_not_of(' '); last != std::string_view::npos) {
        text = text.substr(0, last + 1);
    }
    if (size_ > kMaxTextSize) {
        throw cvEepromException("text too long for " + name_ + ": the size is at most 255 bytes");
    }
    const auto size = static_cast<std::size_t>(std::max(size_, 0));
    const std::string_view kept = text.substr(0, size);
    data_.insert(data_.end(), kept.begin(), kept.end());
    data_.insert(data_.end(), size - kept.size(), std::uint8_t{0});
}

}  // namespace ostrel
