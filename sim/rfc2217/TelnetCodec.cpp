/*
 * Decodes Telnet byte by byte with a state machine and builds the escaped sequences for the way
 * back. The state, verb and partial payload outlive each call, so the stream may be cut anywhere.
 * Handlers run inside feed(), and an event without a handler is dropped.
 */
#include "sim/rfc2217/TelnetCodec.h"

namespace ostrel::sim {

using namespace telnet;

void TelnetDecoder::feed(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        switch (state_) {
            case State::Data:
                if (b == IAC) {
                    state_ = State::Command;
                } else if (handler_.data) {
                    handler_.data(b);
                }
                break;
            case State::Command:
                if (b == IAC) {
                    // A doubled 0xFF stands for one data byte of that value.
                    if (handler_.data) handler_.data(IAC);
                    state_ = State::Data;
                } else if (b == WILL || b == WONT || b == DO || b == DONT) {
                    verb_ = b;
                    state_ = State::Option;
                } else if (b == SB) {
                    state_ = State::SubOption;
                } else {
                    // NOP, GA, AYT and the like carry nothing for a serial line.
                    state_ = State::Data;
                }
                break;
            case State::Option:
                if (handler_.option) handler_.option(verb_, b);
                state_ = State::Data;
                break;
            case State::SubOption:
                subOption_ = b;
                // Cleared at the start rather than the end, since the handler gets a reference to
                // this buffer. FF FA 2C 01 00 01 C2 00 FF F0 yields option 44 with payload 01 00
                // 01 C2 00.
                sub_.clear();
                state_ = State::SubData;
                break;
            case State::SubData:
                if (b == IAC) {
                    state_ = State::SubIac;
                } else {
                    sub_.push_back(b);
                }
                break;
            case State::SubIac:
                if (b == IAC) {
                    // Undoes the doubling inside a payload; a lone 0xFF would end it.
                    sub_.push_back(IAC);
                    state_ = State::SubData;
                } else {
                    // IAC SE ends the subnegotiation; any other command ends it too.
                    if (handler_.subnegotiation) handler_.subnegotiation(subOption_, sub_);
                    state_ = State::Data;
                }
                break;
        }
    }
}

void appendEscaped(Bytes& out, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(bytes[i]);
        // 41 FF 42 leaves as 41 FF FF 42.
        if (bytes[i] == IAC) out.push_back(IAC);
    }
}

void appendOption(Bytes& out, std::uint8_t verb, std::uint8_t option) { out.insert(out.end(), {IAC, verb, option}); }

void appendSubnegotiation(Bytes& out, std::uint8_t option, const Bytes& payload) {
    out.insert(out.end(), {IAC, SB, option});
    // Only the payload is escaped: doubling the IAC of the framing would turn it into data.
    appendEscaped(out, payload.data(), payload.size());
    out.insert(out.end(), {IAC, SE});
}

}  // namespace ostrel::sim
