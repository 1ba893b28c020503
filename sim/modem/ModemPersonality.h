// A GSM modem that answers AT commands on its UART: echo (ATE1/ATE0), signal
// quality, identity queries, dialling, the short-message prompt of AT+CMGS
// and AT+IPR, after which it talks only at the new rate.
#pragma once

#include <cstdint>
#include <string>

#include "sim/core/Personality.h"

namespace ostrel::sim {

class ModemPersonality final : public Personality {
public:
    explicit ModemPersonality(ModuleLine& line) : line_(line) {}

    void started() override;
    void received(const std::uint8_t* bytes, std::size_t count) override;

private:
    void onCommandByte(std::uint8_t byte);
    void onMessageByte(std::uint8_t byte);
    void execute(const std::string& command);
    // Answers one command (without its "AT"); returns false for an unknown one.
    bool answer(const std::string& command);
    void setRate(std::uint32_t baud);
    void send(const std::string& text);
    void info(const std::string& text) { send("\r\n" + text + "\r\n"); }
    void result(const char* code) { send(std::string("\r\n") + code + "\r\n"); }

    ModuleLine& line_;
    bool echo_ = true;
    bool textMode_ = false;
    bool inMessage_ = false;
    int messageReference_ = 0;
    std::uint32_t rate_ = 115200;
    std::string commandLine_;
};

}  // namespace ostrel::sim
