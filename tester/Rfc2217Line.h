// A serial port on a terminal server, reached over Telnet with the
// COM-PORT-OPTION (RFC 2217). Only what the tester needs: the option
// negotiation, line settings, DTR/RTS, purge and IAC escaping.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "tester/SerialLine.h"

namespace ostrel::tamsic {

class Rfc2217Line final : public SerialLine {
public:
    // Connects to "host:port" and negotiates the COM-PORT-OPTION.
    static std::unique_ptr<Rfc2217Line> Connect(const std::string& hostPort, int& error);
    ~Rfc2217Line() override;

    int descriptor() const override { return socket_; }
    int configure(int baud, bool hardwareHandshake) override;
    int setBaudRate(int baud) override;
    int setDtr(bool on) override;
    int setRts(bool on) override;
    int purge() override;
    int read(char* data, std::size_t size, std::size_t& got) override;
    int write(const char* data, std::size_t size, int stopFd) override;

private:
    explicit Rfc2217Line(int socket) : socket_(socket) {}

    int negotiate();
    // Receives what is waiting on the socket: data bytes go to `data`
    // (up to `size`), Telnet commands are answered.
    int receive(char* data, std::size_t size, std::size_t& got);
    void decode(std::uint8_t byte, char* data, std::size_t& got);
    void onOption(std::uint8_t verb, std::uint8_t option);
    int sendRaw(const std::string& bytes, int stopFd = -1);
    int sendCommand(std::uint8_t command, const std::string& value);

    enum class State { Data, Iac, Option, Sub, SubIac };

    int socket_;
    std::mutex sendMutex_;  // data and commands come from two threads
    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    std::array<bool, 256> weWill_{};
    std::array<bool, 256> theyWill_{};
    int comPortAnswer_ = 0;  // the server's DO (accepted) or DONT (refused) for the option
};

}  // namespace ostrel::tamsic
