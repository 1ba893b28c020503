// Telnet framing for the COM-port server: splits the byte stream from the
// client into data, option commands and subnegotiations, and escapes what
// the server sends back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace ostrel::sim {

namespace telnet {
inline constexpr std::uint8_t IAC = 0xFF;
inline constexpr std::uint8_t DONT = 0xFE;
inline constexpr std::uint8_t DO = 0xFD;
inline constexpr std::uint8_t WONT = 0xFC;
inline constexpr std::uint8_t WILL = 0xFB;
inline constexpr std::uint8_t SB = 0xFA;
inline constexpr std::uint8_t SE = 0xF0;

inline constexpr std::uint8_t OPT_BINARY = 0;
inline constexpr std::uint8_t OPT_ECHO = 1;
inline constexpr std::uint8_t OPT_SGA = 3;
inline constexpr std::uint8_t OPT_COM_PORT = 44;
}  // namespace telnet

using Bytes = std::vector<std::uint8_t>;

// Incremental decoder: feed any slice of the stream; events come out in
// stream order, so data and control keep their relative order.
class TelnetDecoder {
public:
    struct Handler {
        std::function<void(std::uint8_t)> data;
        std::function<void(std::uint8_t verb, std::uint8_t option)> option;
        std::function<void(std::uint8_t option, const Bytes& payload)> subnegotiation;
    };

    explicit TelnetDecoder(Handler handler) : handler_(std::move(handler)) {}

    void feed(const std::uint8_t* bytes, std::size_t count);

private:
    enum class State { Data, Command, Option, SubOption, SubData, SubIac };

    Handler handler_;
    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    std::uint8_t subOption_ = 0;
    Bytes sub_;
};

// Appends data bytes with every 0xFF doubled.
void appendEscaped(Bytes& out, const std::uint8_t* bytes, std::size_t count);
// Appends IAC <verb> <option>.
void appendOption(Bytes& out, std::uint8_t verb, std::uint8_t option);
// Appends IAC SB <option> <payload escaped> IAC SE.
void appendSubnegotiation(Bytes& out, std::uint8_t option, const Bytes& payload);

}  // namespace ostrel::sim
