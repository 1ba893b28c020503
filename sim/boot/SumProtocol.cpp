#include "sim/boot/SumProtocol.h"

#include "sim/boot/BootChecks.h"
#include "sim/boot/RomBlockProtocol.h"

namespace ostrel::sim::boot {

namespace {

constexpr std::uint8_t SIZE = 0x01;
constexpr std::uint8_t SPEED = 0x02;
constexpr std::uint8_t END = 0x04;
constexpr std::uint8_t DATA = 0x16;
constexpr std::uint32_t WAKE_VALUE = 0xFFFFFFFF;
constexpr std::size_t COMMAND_LENGTH = 7;  // type, 4 bytes, pair
constexpr std::size_t MAX_PACKET = 1024;

}  // namespace

void SumProtocol::begin() {
    rom_.setUart(2400);
    // Takes over the level RTS has now; rtsSet() follows the later changes.
    rom_.line().setCts(rom_.line().rts());
}

void SumProtocol::rtsSet(bool on) { rom_.line().setCts(on); }

void SumProtocol::received(std::deque<std::uint8_t>& input) {
    while (!input.empty() && state_ != State::Done) {
        const std::uint8_t type = input.front();
        std::size_t length = 0;
        if (type == SIZE || type == SPEED || type == END) {
            length = COMMAND_LENGTH;
        } else if (type == DATA && packetSize_ > 0) {
            // Type byte, data and pair: an announced size of 1024 makes 1027 bytes.
            length = packetSize_ + 3;
        } else {
            // Dropping a single byte lets the reader find the next packet after noise.
            input.pop_front();
            continue;
        }
        if (input.size() < length) return;
        packet(take(input, length));
    }
}

void SumProtocol::packet(const Bytes& bytes) {
    // The pair covers all bytes before it, type included: 5 of the 7 in a command.
    const auto pair = sumPair(bytes.data(), bytes.size() - 2);
    if (pair[0] != bytes[bytes.size() - 2] || pair[1] != bytes.back()) {
        rom_.line().trace("sum ROM: check pair wrong");
        // Noise must not draw an answer from a sleeping ROM.
        if (state_ != State::Asleep) rom_.line().send(NAK);
        return;
    }
    if (bytes[0] == DATA) {
        if (state_ != State::Loading || stage_.size() + packetSize_ > rom_.ramSize(Placement::Internal)) {
            rom_.line().send(NAK);
        } else if (rom_.answer(AnswerKind::Block, {ACK}, {NAK})) {
            stage_.insert(stage_.end(), bytes.begin() + 1, bytes.end() - 2);
        }
        return;
    }
    command(bytes[0], readLittle32(&bytes[1]));
}

void SumProtocol::command(std::uint8_t type, std::uint32_t value) {
    // Tested before the speed codes, which share the type byte. A repeated call while Awake is
    // answered again, and one while Loading is passed over in silence.
    if (type == SPEED && value == WAKE_VALUE) {
        if (state_ != State::Loading && rom_.answer(AnswerKind::Wake, {NAK}, {}) && state_ == State::Asleep) {
            state_ = State::Awake;
            rom_.log("woken at 2400 bit/s");
        }
    } else if (state_ == State::Asleep) {
        // a sleeping ROM answers nothing but its call
    } else if (type == SPEED) {
        // Codes count from 0 here, so code 8 is speedAt(8). The bound comes before the cast to
        // int.
        const auto speed = value <= 8 ? speedAt(static_cast<int>(value)) : std::nullopt;
        if (!speed || state_ != State::Awake) {
            rom_.line().send(NAK);
        } else if (rom_.answer(AnswerKind::Rate, {ACK}, {NAK}, [this, rate = *speed] { rom_.setUart(rate); })) {
            state_ = State::Loading;
            rom_.log("speed " + std::to_string(*speed) + " bit/s");
        }
    } else if (type == SIZE) {
        // Zero is refused because packetSize_ 0 means that no size is known yet. A refused size
        // leaves the former one in force.
        const bool fits = state_ == State::Loading && value > 0 && value <= MAX_PACKET;
        if (fits) packetSize_ = value;
        rom_.line().send(fits ? ACK : NAK);
    } else if (state_ == State::Loading) {
        endOfStage(value);
    } else {
        rom_.line().send(NAK);
    }
}

void SumProtocol::endOfStage(std::uint32_t checksum) {
    if (checksum != adler32Of(stage_) || !rom_.isFirstStage(stage_, 1)) {
        rom_.line().trace("sum ROM: first stage refused (" + std::to_string(stage_.size()) + " bytes)");
        rom_.line().send(NAK);
        return;
    }
    rom_.answer(AnswerKind::Block, {ACK}, {NAK}, [this] {
        state_ = State::Done;
        rom_.log("first stage running");
        rom_.continueWith(
            std::make_unique<RomBlockProtocol>(rom_, RomVariant::Newer, Placement::External, std::nullopt));
    });
}

}  // namespace ostrel::sim::boot
