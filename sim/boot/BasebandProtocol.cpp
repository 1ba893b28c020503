/*
 * Plays the boot loader's side of the line as a state machine. begin() sets up the line and starts
 * a timer chain of announcements; received() consumes the host's bytes and moves from Announcing
 * through Echoed to Commands, where command() cuts out one whole packet at a time and dispatches
 * it. S, L and J share address_: S sets it, an accepted L moves it on, and J compares it with the
 * RAM bases. Loaded bytes gather in the image of their Ram until jump() hands one to the BootRom.
 */
#include "sim/boot/BasebandProtocol.h"

#include <algorithm>
#include <cstdio>

#include "sim/boot/BootChecks.h"

namespace ostrel::sim::boot {

namespace {

constexpr std::uint8_t ANNOUNCE = 0x81;
constexpr std::uint8_t OK = 'O';
constexpr std::uint32_t SPEED = 115200;
constexpr Milliseconds ANNOUNCE_INTERVAL{10};
constexpr std::size_t RECORD_LENGTH = 16;

struct MemoryMap {
    std::uint32_t internalBase, externalBase, controller;
    std::uint8_t controllerMode;  // first of the words that make the external RAM work
};

MemoryMap memoryOf(int family) {
    return family == 4 ? MemoryMap{0x0C000000, 0x18000000, 0x30000000, 1}
                       : MemoryMap{0x00000000, 0x90000000, 0xBC000000, 4};
}

// The controller's words: mode, 0x805, 0x805, 0.
Bytes controllerSetupOf(int family) {
    // Little-endian: 0x805 is stored as 05 08 00 00. load() compares a block with these 16 bytes
    // as a whole.
    return {memoryOf(family).controllerMode, 0, 0, 0, 0x05, 0x08, 0, 0, 0x05, 0x08, 0, 0, 0, 0, 0, 0};
}

}  // namespace

BasebandProtocol::BasebandProtocol(BootRom& rom, int family)
    : rom_(rom),
      controller_(memoryOf(family).controller),
      controllerSetup_(controllerSetupOf(family)),
      internal_{Placement::Internal, memoryOf(family).internalBase, rom.ramSize(Placement::Internal), true, {}},
      external_{Placement::External, memoryOf(family).externalBase, rom.ramSize(Placement::External), false, {}} {
    char text[RECORD_LENGTH + 1];
    // Two digits make 15 characters, as in "SIM BASEBAND 04"; the terminating NUL is the record's
    // 16th byte.
    std::snprintf(text, sizeof text, "SIM BASEBAND %02d", family);
    record_.assign(text, text + RECORD_LENGTH);
}

void BasebandProtocol::begin() {
    rom_.setUart(SPEED, parity::EVEN);
    announce();
}

void BasebandProtocol::announce() {
    // The chain ends by itself: a timer that fires after the state has left Announcing sends
    // nothing and sets no new one.
    if (state_ != State::Announcing || rom_.settings().neverWakes) return;
    rom_.line().send(ANNOUNCE);
    rom_.after(ANNOUNCE_INTERVAL, [this] { announce(); });
}

void BasebandProtocol::received(std::deque<std::uint8_t>& input) {
    while (!input.empty() && state_ != State::Done) {
        const std::uint8_t first = input.front();
        if (state_ == State::Announcing) {
            input.pop_front();
            if (first == 'D') call();
        } else if (state_ == State::Echoed && first == 'T') {
            if (input.size() < 2) return;
            take(input, 2);
            rom_.line().send(OK);
            state_ = State::Commands;
        } else if (state_ == State::Echoed) {
            input.pop_front();  // more calls of the host, sent before it saw the echo
        } else if (!command(input)) {
            return;
        }
    }
}

// The host's "D": echoed, and the announcements stop.
void BasebandProtocol::call() {
    state_ = State::Echoed;
    if (rom_.answer(AnswerKind::Wake, {'D'}, {})) {
        rom_.log("woken at 115200 bit/s, even parity");
    } else {
        state_ = State::Announcing;
        rom_.after(ANNOUNCE_INTERVAL, [this] { announce(); });
    }
}

// One command from the front of the input; false while it is incomplete.
bool BasebandProtocol::command(std::deque<std::uint8_t>& input) {
    std::size_t length = 0;
    switch (input.front()) {
        case 'R':
        case 'T': length = 2; break;
        case 'S': length = 5; break;
        case 'D': length = 5 + RECORD_LENGTH; break;
        case 'Q':
        case 'J': length = 1; break;
        case 'L':
            if (input.size() < 2) return false;
            // The count byte holds the number of words less one: 0 means 6 bytes in all, 255 means
            // 1026.
            length = 2 + (std::size_t{input[1]} + 1) * 4;
            break;
        default:
            rom_.line().trace("baseband: unknown command byte");
            input.pop_front();
            return true;
    }
    // Nothing has been removed yet, so an incomplete packet stays whole at the front of the queue
    // for the next call of received().
    if (input.size() < length) return false;
    const Bytes packet = take(input, length);
    switch (packet[0]) {
        case 'R': setSpeed(packet[1]); break;
        case 'T': rom_.line().send(OK); break;
        case 'S':
            address_ = readLittle32(&packet[1]);
            rom_.line().send(OK);
            break;
        case 'D': describe(packet); break;
        case 'Q': rom_.line().send(record_); break;
        case 'J': jump(); break;
        case 'L': load(Bytes(packet.begin() + 2, packet.end())); break;
    }
    return true;
}

void BasebandProtocol::setSpeed(std::uint8_t code) {
    // Codes 0 to 6 pick table entries 2 to 8: code 0 is 9600, code 4 is 115200, code 6 is 460800.
    const auto speed = code <= 6 ? speedAt(code + 2) : std::nullopt;
    if (!speed) {
        rom_.line().send(NAK);
        return;
    }
    if (rom_.answer(AnswerKind::Rate, {OK}, {NAK}, [this, rate = *speed] { rom_.setUart(rate, parity::EVEN); })) {
        rom_.log("speed " + std::to_string(*speed) + " bit/s");
    }
}

void BasebandProtocol::describe(const Bytes& packet) {
    const bool same = std::equal(record_.begin(), record_.end(), packet.begin() + 5);
    rom_.line().send(same ? OK : NAK);
}

BasebandProtocol::Ram* BasebandProtocol::ramAt(std::uint32_t address, std::size_t count) {
    for (Ram* ram : {&internal_, &external_}) {
        // Testing the base first keeps the subtraction from wrapping, and the 64-bit sum cannot
        // overflow. In a RAM of 0x20000 bytes, 8 bytes at offset 0x1FFFC would end at 0x20004 and
        // are refused; 4 bytes just fit.
        if (ram->usable && address >= ram->base && address - ram->base + std::uint64_t{count} <= ram->size) return ram;
    }
    return nullptr;
}

void BasebandProtocol::load(const Bytes& data) {
    if (address_ == controller_) {
        // Other data is answered "O" too, but makes the external RAM unusable, even after a
        // correct setup.
        external_.usable = data == controllerSetup_;
        address_ += static_cast<std::uint32_t>(data.size());
        rom_.line().send(OK);
        return;
    }
    Ram* ram = ramAt(address_, data.size());
    if (ram == nullptr) {
        char text[80];
        std::snprintf(text, sizeof text, "baseband: load of %zu bytes at 0x%08X refused", data.size(), address_);
        rom_.line().trace(text);
        rom_.line().send(NAK);
        return;
    }
    // A false return leaves the image and address_ untouched, so the host can send the same block
    // again.
    if (!rom_.answer(AnswerKind::Block, {OK}, {NAK})) return;
    const std::size_t offset = address_ - ram->base;
    // The image grows to the highest byte loaded, with zeros in the gaps; an overlapping load
    // overwrites.
    if (ram->image.size() < offset + data.size()) ram->image.resize(offset + data.size());
    std::copy(data.begin(), data.end(), ram->image.begin() + static_cast<std::ptrdiff_t>(offset));
    address_ += static_cast<std::uint32_t>(data.size());
}

void BasebandProtocol::jump() {
    state_ = State::Done;
    for (const Ram* ram : {&internal_, &external_}) {
        // The address must equal a base exactly. After a load address_ lies behind the data, so
        // the host has to send S again before J.
        if (ram->usable && address_ == ram->base && !ram->image.empty()) {
            rom_.startProgram(ram->image, 4, ram->placement);
            return;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "jump to 0x%08X, where no program was loaded", address_);
    rom_.halt(text);
}

}  // namespace ostrel::sim::boot
