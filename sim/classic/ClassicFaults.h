// Faults of the classic module, given as --classic-fault ACTION@KIND[=N[+K|+*]]:
// the N-th message of a kind (counting from 1 per connection), N and the
// K-1 after it, N and every later one, or every message of the kind when
// "=..." is left out. Each kind has its refusal (NAK, a programming failure,
// a refused block...); the table in ClassicFaults.cpp lists them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/FaultRules.h"

namespace ostrel::sim::classic {

enum class MessageKind {
    Wake,
    Block,  // boot ROM
    Handshake,
    Rate,
    Start,
    Erase,
    Size,
    Data,
    Eod,  // RAM downloader
    Checksum,
    Eeprom,
    Custo,
    Upload,
    Terminate,
    Count
};

enum class FaultAction { None, Refuse, Mute, Wrong, Dead, Inflate, Corrupt, Rewind };

struct ClassicFaultKind {
    MessageKind kind;
    const char* name;
    const char* refusal;  // what "refuse" answers, for the help text
};

const std::vector<ClassicFaultKind>& classicFaultKinds();
std::string classicFaultHelp();

class ClassicFaults {
public:
    // Parses one --classic-fault value; false with a message.
    bool add(const std::string& text, std::string& error);

    // Counts one more message of the kind and says what hits it.
    FaultAction next(MessageKind kind);

private:
    struct Rule {
        FaultAction action;
        MessageKind kind;
        FaultRule range;
    };
    std::vector<Rule> rules_;
    std::array<std::uint64_t, static_cast<std::size_t>(MessageKind::Count)> counts_{};
};

}  // namespace ostrel::sim::classic
