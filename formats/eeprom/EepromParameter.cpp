#include "formats/eeprom/EepromParameter.h"

#include <algorithm>
#include <utility>

#include "engine/base/Exceptions.h"

namespace ostrel {
namespace {

// Longer texts cannot travel in one command frame; refusing them also keeps
// a mistyped size from asking for gigabytes of padding.
constexpr std::int32_t kMaxTextSize = 255;

void CheckUnsigned(std::int32_t value, std::int32_t max, const char* overflowText) {
    if (value < 0) throw cvEepromException("expecting unsigned value");
    if (value > max) throw cvEepromException(overflowText);
}

void CheckSigned(std::int32_t value, std::int32_t min, std::int32_t max, const char* overflowText) {
    if (value < min || value > max) throw cvEepromException(overflowText);
}

}  // namespace

cvEepromParameter::cvEepromParameter(std::string name, std::uint32_t identifier, std::int32_t size)
    : name_(std::move(name)), identifier_(identifier), size_(size) {}

void cvEepromParameter::appendValue(std::int32_t value, EepromValueType type) {
    int bytes = 0;
    switch (type) {
    case EepromValueType::U8:
        CheckUnsigned(value, 255, "unsigned char value overflow");
        bytes = 1;
        break;
    case EepromValueType::S8:
        CheckSigned(value, -128, 127, "s8 value overflow");
        bytes = 1;
        break;
    case EepromValueType::U16:
        CheckUnsigned(value, 65535, "u16 value overflow");
        bytes = 2;
        break;
    case EepromValueType::S16:
        CheckSigned(value, -32768, 32767, "s16 value overflow");
        bytes = 2;
        break;
    case EepromValueType::U32:
    case EepromValueType::S32:
        bytes = 4;
        break;
    case EepromValueType::Ascii:
        throw cvEepromException("unknown type for " + name_);
    }
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < bytes; ++i) data_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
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
