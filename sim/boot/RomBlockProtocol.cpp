#include "sim/boot/RomBlockProtocol.h"

#include "sim/boot/BootChecks.h"

namespace ostrel::sim::boot {

namespace {

constexpr std::uint8_t WAKE_CALL = 0x28;  // "("
constexpr std::uint8_t SPEED_COMMAND = 0x53;
constexpr std::uint8_t NEWER_MARK = 0x43;
constexpr std::uint8_t PARSER_RESET = 0x54;  // the older ROM's 0x54 0x05
constexpr std::size_t MAX_BLOCK = 32;
// Calls closer together than this are one burst, answered once.
constexpr Milliseconds CALL_BURST{30};

}  // namespace

RomBlockProtocol::RomBlockProtocol(BootRom& rom, RomVariant variant, Placement placement,
                                   std::optional<std::uint32_t> wakeSpeed)
    : rom_(rom),
      variant_(variant),
      placement_(placement),
      wakeSpeed_(wakeSpeed),
      state_(wakeSpeed ? State::Asleep : State::Awake) {}

void RomBlockProtocol::begin() {
    if (wakeSpeed_) rom_.setUart(*wakeSpeed_);
}

void RomBlockProtocol::received(std::deque<std::uint8_t>& input) {
    while (!input.empty() && state_ != State::Done) {
        const std::uint8_t first = input.front();
        // While Loading, 0x28 is a block count of 40 instead: its 42 bytes are read whole and
        // refused by block().
        if (wakeSpeed_ && state_ != State::Loading && first == WAKE_CALL) {
            input.pop_front();
            wakeCall();
        } else if (state_ == State::Asleep) {
            input.pop_front();  // a sleeping ROM hears nothing but its call
        } else if (state_ == State::Awake && variant_ == RomVariant::Older && first == PARSER_RESET) {
            // Waits for the second byte, since 0x54 taken as a count would swallow 86 bytes. The
            // pair is dropped without an answer.
            if (input.size() < 2) return;
            take(input, 2);
        } else {
            // The count covers neither itself nor the check byte: 0x20 makes a packet of 34 bytes,
            // and the empty block has 2.
            const std::size_t length = std::size_t{first} + 2;
            if (input.size() < length) return;
            const Bytes packet = take(input, length);
            if (state_ == State::Awake) {
                speedPacket(packet);
            } else {
                block(packet);
            }
        }
    }
}

void RomBlockProtocol::wakeCall() {
    const TimePoint now = rom_.line().now();
    const bool sameBurst = lastCall_ && now - *lastCall_ < CALL_BURST;
    // Moves with ignored calls too, so calls at 0, 20 and 40 ms are one burst and get one answer.
    lastCall_ = now;
    if (sameBurst) return;
    if (rom_.answer(AnswerKind::Wake, {NAK}, {}) && state_ == State::Asleep) {
        state_ = State::Awake;
        rom_.log("woken at " + std::to_string(*wakeSpeed_) + " bit/s");
    }
}

// The speed a well-formed packet of this ROM asks for.
std::optional<std::uint32_t> RomBlockProtocol::requestedSpeed(const Bytes& packet) const {
    // The XOR runs over the check byte as well, so an intact packet gives 0.
    if (xorOf(packet.data(), packet.size()) != 0 || packet[1] != SPEED_COMMAND) return std::nullopt;
    const std::uint8_t code = packet[2];
    if (variant_ == RomVariant::Older) {
        if (packet[0] != 2 || code < 1 || code > 7) return std::nullopt;
    } else {
        const std::uint8_t mark = variant_ == RomVariant::Birch ? 0x02 : 0x01;
        // The count is tested first: only a count of 4 guarantees the 6 bytes that packet[4]
        // needs.
        if (packet[0] != 4 || packet[3] != NEWER_MARK || packet[4] != mark) return std::nullopt;
    }
    return speedAt(code - 1);
}

void RomBlockProtocol::speedPacket(const Bytes& packet) {
    // requestedSpeed() reads packet[2] without looking at the length, so short packets must stop
    // here.
    const auto speed = packet.size() >= 4 ? requestedSpeed(packet) : std::nullopt;
    if (!speed) {
        rom_.line().trace("boot ROM: speed packet refused");
        rom_.line().send(NAK);
        return;
    }
    // The switch is passed as a callback because the ACK still belongs to the old speed.
    if (rom_.answer(AnswerKind::Rate, {ACK}, {NAK}, [this, rate = *speed] { rom_.setUart(rate); })) {
        state_ = State::Loading;
        rom_.log("speed " + std::to_string(*speed) + " bit/s");
    }
}

void RomBlockProtocol::block(const Bytes& packet) {
    const std::size_t count = packet[0];
    if (count == 0 && packet[1] == 0) {
        state_ = State::Done;
        // Blocks carry their exact length, so the image is compared without padding, at a
        // granularity of 1.
        rom_.startProgram(image_, 1, placement_);
        return;
    }
    if (xorOf(packet.data(), packet.size()) != 0 || count > MAX_BLOCK) {
        rom_.line().send(NAK);
        return;
    }
    if (image_.size() + count > rom_.ramSize(placement_)) {
        rom_.line().trace(std::string("boot ROM: block refused, ") + placementName(placement_) + " is full");
        rom_.line().send(NAK);
        return;
    }
    // Only the bytes between count and check are kept, and only after a true answer, so a block
    // sent again after a NAK is not stored twice.
    if (rom_.answer(AnswerKind::Block, {ACK}, {NAK})) image_.insert(image_.end(), packet.begin() + 1, packet.end() - 1);
}

}  // namespace ostrel::sim::boot
