#include "formats/eeprom/EepromTableEncoder.h"

#include <algorithm>
#include <string>

#include "core/Exceptions.h"

namespace ostrel {
namespace {

struct Format {
    std::string_view text;
    EepromValueType type;
    int bytes;
};

constexpr Format kFormats[] = {
    {"%d", EepromValueType::U8, 1},   {"%u", EepromValueType::U16, 2},  {"%x", EepromValueType::U16, 2},
    {"%lu", EepromValueType::U32, 4}, {"%lx", EepromValueType::U32, 4},
};

class TableEncoder {
public:
    TableEncoder(const EepromTableRow& row, std::span<const std::int32_t> values, cvEepromParameter& parameter)
        : row_(row), values_(values), parameter_(parameter) {}

    void encode() {
        const std::size_t count = row_.elements.size() * row_.groups;
        const EepromElement& first = row_.elements.front();
        // An Array row repeats its first element count times. Otherwise the element list is gone
        // through once per group: 2 elements in 3 groups make 6 steps, in the order 0, 1, 0, 1, 0,
        // 1. The row must have at least one element.
        const std::size_t steps = first.kind == EepromElementKind::Array ? first.count : count;
        std::size_t element = 0;
        for (std::size_t step = 0; step < steps; ++step) {
            requireValue();
            const EepromElement& description = row_.elements[element % row_.elements.size()];
            const Format& format = formatOf(description);
            if (description.kind == EepromElementKind::BitField) {
                // Takes one value per field, so a single step can use up several values.
                appendBitField(description.label, format);
            } else {
                parameter_.appendValue(values_[next_++], format.type);
            }
            if (description.kind != EepromElementKind::Array) ++element;
        }
        if (next_ < values_.size()) fail("too much data for ");
    }

private:
    [[noreturn]] void fail(const std::string& text) const { throw cvEepromException(text + std::string(row_.name)); }

    void requireValue() const {
        if (next_ == values_.size()) fail("not enough data for ");
    }

    const Format& formatOf(const EepromElement& description) const {
        if (description.format == "%c") {
            throw cvEepromException("deprecated parameter, please convert to new format");
        }
        for (const Format& format : kFormats) {
            if (format.text == description.format) return format;
        }
        throw cvEepromException("unknown type for " + std::string(row_.name) + ", convert to new format");
    }

    // One value per ":width" of the label, the first in the highest bits.
    void appendBitField(std::string_view label, const Format& format) {
        const int wordBits = 8 * format.bytes;
        int usedBits = 0;
        std::uint64_t word = 0;
        for (std::size_t colon = label.find(':'); colon != std::string_view::npos; colon = label.find(':', colon + 1)) {
            requireValue();
            const int width = widthAfter(label, colon + 1);
            if (width == 0) fail("missing bit field description for ");
            usedBits += width;
            if (usedBits > wordBits) fail("bit field overflow for ");
            const std::int64_t value = values_[next_++];
            if (value < 0 || value > (std::int64_t{1} << width) - 1) {
                fail("invalid bit field value for ");
            }
            word = (word << width) | static_cast<std::uint64_t>(value);
        }
        if (usedBits < wordBits) fail("incorrect bit field declaration for ");
        parameter_.appendValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(word)), format.type);
    }

    // The decimal width after a ':' and optional blanks; 0 when none. Widths
    // beyond a word are capped: they overflow the word either way.
    static int widthAfter(std::string_view label, std::size_t at) {
        while (at < label.size() && (label[at] == ' ' || label[at] == '\t')) ++at;
        int width = 0;
        for (; at < label.size() && label[at] >= '0' && label[at] <= '9'; ++at) {
            // The cap is applied at each digit, so a long run of digits cannot overflow the int.
            width = std::min(width * 10 + (label[at] - '0'), 64);
        }
        return width;
    }

    const EepromTableRow& row_;
    std::span<const std::int32_t> values_;
    cvEepromParameter& parameter_;
    // Index of the first unused value; requireValue() has to run before each read through it.
    std::size_t next_ = 0;
};

}  // namespace

void EncodeTableValues(const EepromTableRow& row, std::span<const std::int32_t> values, cvEepromParameter& parameter) {
    TableEncoder(row, values, parameter).encode();
}

}  // namespace ostrel
