#include "sim/boot/XmodemProtocol.h"

#include <numeric>

#include "sim/boot/RomBlockProtocol.h"

namespace ostrel::sim::boot {

namespace {

constexpr std::uint8_t SOH = 0x01;
constexpr std::uint8_t EOT = 0x04;
constexpr std::size_t BLOCK_DATA = 128;
constexpr std::size_t BLOCK_LENGTH = BLOCK_DATA + 4;
constexpr std::uint32_t WAKE_SPEED = 2400;

}  // namespace

void XmodemProtocol::begin() { rom_.setUart(WAKE_SPEED); }

void XmodemProtocol::received(std::deque<std::uint8_t>& input) {
    while (!input.empty() && state_ != State::Done) {
        const std::uint8_t first = input.front();
        // While Waiting, a byte that opens no block may be another rate code. Once Receiving, the
        // same byte is noise.
        if (state_ == State::Asleep || (state_ == State::Waiting && first != SOH && first != EOT)) {
            input.pop_front();
            rateCode(first);
        } else if (first == EOT) {
            input.pop_front();
            endOfTransfer();
        } else if (first == SOH) {
            if (input.size() < BLOCK_LENGTH) return;
            block(take(input, BLOCK_LENGTH));
        } else {
            input.pop_front();  // noise between blocks
        }
    }
}

// A rate code wakes the ROM (again, while no block came yet).
void XmodemProtocol::rateCode(std::uint8_t code) {
    const auto speed = code >= '1' && code <= '7' ? speedAt(code - '1') : std::nullopt;
    if (!speed) return;
    // Both answer lists are empty: waking sends nothing by itself, and the NAK follows from the
    // callback.
    rom_.answer(AnswerKind::Wake, {}, {}, [this, rate = *speed] {
        rom_.setUart(rate);
        rom_.log("woken at " + std::to_string(rate) + " bit/s");
        state_ = State::Waiting;
        nakPending_ = true;
        // Tried at once because the host may be at the new speed already, as with code "1", and
        // then no format change would follow.
        startWhenHostFollows();
    });
}

// The receiver's NAK goes once the host's line matches the new speed, as it
// would be lost before.
void XmodemProtocol::startWhenHostFollows() {
    if (!nakPending_ || !(rom_.line().hostFormat() == rom_.line().uartFormat())) return;
    nakPending_ = false;
    rom_.line().send(NAK);
}

void XmodemProtocol::block(const Bytes& packet) {
    const std::uint8_t number = packet[1];
    const std::uint8_t sum = static_cast<std::uint8_t>(std::accumulate(packet.begin() + 3, packet.end() - 1, 0u));
    if (static_cast<std::uint8_t>(number + packet[2]) != 0xFF || sum != packet.back()) {
        rom_.line().send(NAK);
        return;
    }
    state_ = State::Receiving;
    if (number == static_cast<std::uint8_t>(nextBlock_ - 1) && !image_.empty()) {
        rom_.line().send(ACK);  // a repeat of the block before
        return;
    }
    if (number != nextBlock_ || image_.size() + BLOCK_DATA > rom_.ramSize(Placement::Internal)) {
        rom_.line().trace("XMODEM: block " + std::to_string(number) + " refused");
        rom_.line().send(NAK);
        return;
    }
    if (rom_.answer(AnswerKind::Block, {ACK}, {NAK})) {
        image_.insert(image_.end(), packet.begin() + 3, packet.end() - 1);
        ++nextBlock_;
    }
}

void XmodemProtocol::endOfTransfer() {
    rom_.answer(AnswerKind::Block, {ACK}, {NAK}, [this] {
        state_ = State::Done;
        if (!rom_.isExpectedProgram(image_, BLOCK_DATA) && rom_.isFirstStage(image_, BLOCK_DATA)) {
            rom_.log("first stage running");
            rom_.continueWith(
                std::make_unique<RomBlockProtocol>(rom_, RomVariant::Newer, Placement::External, std::nullopt));
        } else {
            rom_.startProgram(image_, BLOCK_DATA, Placement::Internal);
        }
    });
}

}  // namespace ostrel::sim::boot
