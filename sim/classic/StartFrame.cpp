#include "sim/classic/StartFrame.h"

#include <cstdio>

#include "sim/classic/Checks.h"

namespace ostrel::sim::classic {

namespace {

constexpr std::size_t RANDOM_BYTES = 160;

// Keeps a reference to the frame, so the frame must outlive the reader. at_ never passes the end,
// which keeps the unsigned size() - at_ from wrapping.
class ItemReader {
public:
    explicit ItemReader(const std::vector<std::uint8_t>& frame) : frame_(frame) {}

    bool atTag(std::uint8_t tag) const { return at_ < frame_.size() && frame_[at_] == tag; }
    bool atEnd() const { return at_ == frame_.size(); }

    // tag, 32-bit value, 0x00
    bool word(std::uint8_t tag, std::uint32_t& value) {
        // DA 02 00 00 00 00 reads as 2: the tag, four bytes with the lowest first, then the
        // closing zero.
        if (!atTag(tag) || frame_.size() - at_ < 6 || frame_[at_ + 5] != 0) return false;
        value = little32(&frame_[at_ + 1]);
        at_ += 6;
        return true;
    }
    // tag and one byte
    bool byte(std::uint8_t tag, std::uint8_t& value) {
        if (!atTag(tag) || frame_.size() - at_ < 2) return false;
        value = frame_[at_ + 1];
        at_ += 2;
        return true;
    }
    // exactly these bytes
    bool fixed(const std::vector<std::uint8_t>& bytes) {
        if (frame_.size() - at_ < bytes.size() ||
            !std::equal(bytes.begin(), bytes.end(), frame_.begin() + static_cast<std::ptrdiff_t>(at_))) {
            return false;
        }
        at_ += bytes.size();
        return true;
    }
    // 0x77, 160 bytes of any value, 0x00
    bool random() {
        // The item takes 162 bytes, with the closing zero at offset 161 from the tag.
        if (!atTag(0x77) || frame_.size() - at_ < RANDOM_BYTES + 2 || frame_[at_ + RANDOM_BYTES + 1] != 0) {
            return false;
        }
        at_ += RANDOM_BYTES + 2;
        return true;
    }
    std::size_t at() const { return at_; }

private:
    const std::vector<std::uint8_t>& frame_;
    std::size_t at_ = 0;
};

std::nullopt_t fail(std::string& why, const std::string& what, const ItemReader& reader) {
    why = what + " expected at byte " + std::to_string(reader.at());
    return std::nullopt;
}

}  // namespace

std::optional<StartFrame> parseStartFrame(const std::vector<std::uint8_t>& frame, std::string& why) {
    StartFrame start;
    ItemReader items(frame);
    if (!items.word(0xDA, start.count)) return fail(why, "0xDA count", items);
    while (items.atTag(0xDD)) {
        BinarySlot slot;
        if (!items.word(0xDD, slot.size) || !items.word(0xCC, slot.address)) {
            return fail(why, "0xDD size and 0xCC address", items);
        }
        start.slots.push_back(slot);
    }
    if (!items.byte(0xBB, start.eraseFlags)) return fail(why, "0xBB erase flags", items);
    if (!items.fixed({0x99, 0x01, 0x00, 0x00})) return fail(why, "0x99 0x01 0x00 0x00", items);
    if (!items.byte(0x88, start.reset)) return fail(why, "0x88 reset", items);
    if (!items.random()) return fail(why, "0x77, 160 random bytes, 0x00", items);
    if (!items.fixed({0x66, 0x0F, 0x55, 0x0D})) return fail(why, "0x66 0x0F 0x55 0x0D", items);
    if (!items.byte(0xAA, start.operations)) return fail(why, "0xAA operation flags", items);
    if (!items.atEnd()) return fail(why, "the end of the frame", items);
    if (start.slots.size() > start.count) {
        why = std::to_string(start.slots.size()) + " binaries described, " + std::to_string(start.count) + " announced";
        return std::nullopt;
    }
    return start;
}

std::string StartFrame::describe() const {
    // Room for the longest piece: a slot takes 20 characters, and the closing part has three
    // two-digit values.
    char text[64];
    std::string line = "start: count " + std::to_string(count);
    for (const auto& slot : slots) {
        std::snprintf(text, sizeof text, " [%08X+%08X]", static_cast<unsigned>(slot.address),
                      static_cast<unsigned>(slot.size));
        line += text;
    }
    std::snprintf(text, sizeof text, " erase %02X reset %02X operations %02X", eraseFlags, reset, operations);
    return line + text;
}

}  // namespace ostrel::sim::classic
